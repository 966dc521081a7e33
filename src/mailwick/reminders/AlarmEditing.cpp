/*
 * Keeps the alarm editor's rules apart from its widgets. readAlarmFields turns a header block into
 * a mode, time and interval with fallbacks, modeDisplay and nextMode decide what the window shows,
 * evaluateSet checks the typed entry, and withAlarmFields writes an accepted result back. The mode
 * picks the path through evaluateSet: modes 3 and 4 read the entry as minutes from now, and every
 * other mode reads it as a time of day.
 */
#include "AlarmEditing.h"

#include "AlarmTime.h"
#include "records/HeaderBlock.h"
#include "records/TextHelpers.h"

namespace mailwick {

AlarmFields readAlarmFields(QByteArrayView headerBlock)
{
    AlarmFields fields;
    const QString mode = headerField(headerBlock, QLatin1String(headerName::AlarmMode));
    bool ok = false;
    const qlonglong value = mode.toLongLong(&ok);
    // allDigits refuses signs and blanks that toLongLong would take, and an empty or overflowing
    // value leaves ok false. Any of these, or a value above 4 such as "7", leaves the mode at 0
    // (off).
    if (allDigits(mode) && ok && value <= AlarmOnce)
        fields.mode = qint16(value);

    fields.time = headerField(headerBlock, QLatin1String(headerName::AlarmTime));
    if (!parseTimeText(fields.time))
        fields.time = QStringLiteral("12:00");
    fields.interval = headerField(headerBlock, QLatin1String(headerName::AlarmInterval));
    // Only an empty interval is replaced. A non-numeric one is kept as it stands and is checked
    // only when set is pressed.
    if (fields.interval.isEmpty())
        fields.interval = QStringLiteral("15");
    return fields;
}

ModeDisplay modeDisplay(qint16 mode, const QString &timeText, const QString &intervalText)
{
    switch (mode) {
    case AlarmAfternoon:
        return {mode, QStringLiteral("announce at"), QStringLiteral("PM"), timeText};
    case AlarmRepeat:
        return {mode, QStringLiteral("announce each"), QStringLiteral("minutes"), intervalText};
    case AlarmOnce:
        return {mode, QStringLiteral("announce in"), QStringLiteral("minutes"), intervalText};
    default:
        // Mode 0 lands here too, so an alarm that is off is shown and edited as a morning time.
        return {AlarmMorning, QStringLiteral("announce at"), QStringLiteral("AM"), timeText};
    }
}

qint16 nextMode(qint16 mode)
{
    return mode >= AlarmMorning && mode < AlarmOnce ? qint16(mode + 1) : qint16(AlarmMorning);
}

bool isEntryCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(':');
}

namespace {

SetOutcome evaluateDelay(const QString &entry, const QTime &now)
{
    SetOutcome outcome;
    // The colon is checked first, so a time typed in a delay mode gets its own warning rather than
    // the general refusal.
    if (entry.contains(QLatin1Char(':'))) {
        outcome.kind = SetOutcome::ColonInDelay;
        return outcome;
    }
    // The alarm has to fall on the current day, at 23:59 at the latest.
    const int left = 1440 - (now.hour() * 60 + now.minute() + 1);
    bool ok = false;
    const qlonglong interval = entry.toLongLong(&ok);
    // left counts the minutes up to 23:59. At 23:30 it is 1440 - 1411 = 29, so "29" gives 23:59
    // and "30" is refused; at 23:59 only "0" passes.
    if (entry.isEmpty() || !allDigits(entry) || !ok || interval > left) {
        outcome.kind = SetOutcome::InvalidDelay;
        return outcome;
    }
    int hour = now.hour() + int(interval / 60);
    int minute = now.minute() + int(interval % 60);
    // interval <= left keeps the hour at 23 or below. For example, 10:50 plus 25 gives minute 75,
    // which is carried to 11:15.
    if (minute >= 60) {
        hour += 1;
        minute -= 60;
    }
    outcome.alarmTime = QTime(hour, minute, 0);
    outcome.intervalText = QStringLiteral("%1").arg(interval, 2, 10, QLatin1Char('0'));
    return outcome;
}

SetOutcome evaluateTimeOfDay(qint16 mode, const QString &entry)
{
    SetOutcome outcome;
    const std::optional<QTime> entered = parseTimeText(entry);
    if (!entered) {
        outcome.kind = SetOutcome::InvalidTime;
        return outcome;
    }
    int hour = entered->hour();
    // An hour of 12 is kept in both halves. In the morning "14:30" becomes 2:30; in the afternoon
    // "3:00" becomes 15:00 and "0:30" becomes 12:30.
    if (mode == AlarmMorning && hour > 12)
        hour -= 12;
    else if (mode == AlarmAfternoon && hour < 12)
        hour += 12;
    outcome.alarmTime = QTime(hour, entered->minute(), entered->second());
    outcome.entryText = shortTimeText(outcome.alarmTime);
    return outcome;
}

} // namespace

SetOutcome evaluateSet(qint16 mode, const QString &entry, const QTime &now)
{
    // Mode 0 also takes the time-of-day path, with no half-day adjustment.
    return mode == AlarmRepeat || mode == AlarmOnce ? evaluateDelay(entry, now)
                                                    : evaluateTimeOfDay(mode, entry);
}

QString setMessage(SetOutcome::Kind kind)
{
    switch (kind) {
    case SetOutcome::ColonInDelay:
        return QStringLiteral("You have specified a delay N minutes mode, but a ':' appears in "
                              "your delay value.");
    case SetOutcome::InvalidDelay:
        return QStringLiteral("Invalid time!");
    case SetOutcome::InvalidTime:
        return QStringLiteral("The time you entered is not valid.");
    case SetOutcome::Accepted:
        break;
    }
    return {};
}

QString alarmSetNotice(const QTime &alarmTime)
{
    return QStringLiteral("Alarm set for ") + defaultTimeText(alarmTime);
}

QByteArray withAlarmFields(QByteArrayView headerBlock, qint16 mode, const SetOutcome &outcome)
{
    QByteArray block = setHeaderField(headerBlock, QLatin1String(headerName::AlarmMode),
                                      QString::number(mode));
    block = setHeaderField(block, QLatin1String(headerName::AlarmTime),
                           trimBlanks(defaultTimeText(outcome.alarmTime)));
    // Mode 4 writes no interval: its delay survives only as the computed alarm time.
    if (mode == AlarmRepeat)
        block = setHeaderField(block, QLatin1String(headerName::AlarmInterval),
                               trimBlanks(outcome.intervalText));
    return block;
}

} // namespace mailwick
