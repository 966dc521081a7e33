/*
 * Stores a quiet time as five settings (start, end, two counts and the reminder marks) and changes
 * it by reading the whole state and writing it back in one write. Starting, ending and claiming a
 * reminder each hold the settings write turn from the read to the write, so processes acting at
 * once take turns. countKeptMessage and countReminderFiring change only a state in memory, which
 * the caller writes.
 */
#include "QuietState.h"

#include "Settings.h"
#include "records/FileIdentity.h"

#include <QDebug>

#include <limits>

namespace mailwick {

namespace {

std::optional<qint64> storedSeconds(const SettingName &name)
{
    const QString text = readSetting(name);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // An empty, unreadable or negative value is no time; a missing end is how an unset quiet time
    // is stored.
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

QString countText(int count)
{
    return count > 0 ? QString::number(count) : QString(); // an empty value reads as missing
}

int oneMore(int count)
{
    // Saturates at the int maximum instead of overflowing.
    return count < std::numeric_limits<int>::max() ? count + 1 : count;
}

// The minute a mark names; none for a damaged one.
std::optional<qint64> markedDue(const QString &mark)
{
    const qsizetype at = mark.lastIndexOf(QLatin1Char('@'));
    bool ok = false;
    const qint64 due = at >= 0 ? mark.mid(at + 1).toLongLong(&ok) : 0;
    // A mark with no "@", or no number after it, gives none, and addMark then drops it.
    return ok ? std::optional<qint64>(due) : std::nullopt;
}

// Marks are stored blank-separated.
QStringList storedMarks(const QString &stored)
{
    return stored == kSettingError ? QStringList() : stored.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Adds the mark of a firing due then, dropping those over an hour older; false when it is
// there already.
bool addMark(QStringList &marks, const QString &mark, qint64 due)
{
    QStringList kept;
    for (const QString &earlier : std::as_const(marks)) {
        const std::optional<qint64> when = markedDue(earlier);
        // Example: for due 10000, a mark of 6400 stays and one of 6399 goes. The pruned list
        // replaces marks even when false is returned.
        if (when && *when >= due - 3600)
            kept.append(earlier);
    }
    marks = kept;
    if (marks.contains(mark))
        return false;
    marks.append(mark);
    return true;
}

} // namespace

QuietTime readQuietTime()
{
    QuietTime quiet;
    quiet.reminderMarks = storedMarks(readSetting(setting::QuietReminderMarks));
    const std::optional<qint64> until = storedSeconds(setting::QuietUntil);
    // With no stored end, no quiet time is set and the other values stay at zero; the marks are
    // read either way.
    if (!until)
        return quiet;
    quiet.set = true;
    quiet.until = *until;
    quiet.since = storedSeconds(setting::QuietSince).value_or(0);
    quiet.messages = readGuardedNumber(setting::QuietMessages);
    quiet.reminders = readGuardedNumber(setting::QuietReminders);
    return quiet;
}

bool writeQuietTime(const QuietTime &quiet)
{
    const auto seconds = [&](qint64 value) { return quiet.set ? QString::number(value) : QString(); };
    // One write, so no reader sees a start without its end or a count of another quiet time.
    return writeSettings({{setting::QuietSince, seconds(quiet.since)},
                          {setting::QuietUntil, seconds(quiet.until)},
                          {setting::QuietMessages, quiet.set ? countText(quiet.messages) : QString()},
                          {setting::QuietReminders, quiet.set ? countText(quiet.reminders) : QString()},
                          {setting::QuietReminderMarks, quiet.reminderMarks.join(QLatin1Char(' '))}});
}

bool quietAt(const QuietTime &quiet, qint64 now)
{
    // An end of 0 never runs out. Otherwise the end itself is already over: with until 1000, now
    // 999 is quiet and 1000 has run out.
    return quiet.set && (quiet.until == 0 || now < quiet.until);
}

bool quietTimeRanOut(const QuietTime &quiet, qint64 now)
{
    return quiet.set && quiet.until != 0 && now >= quiet.until;
}

bool quietTimeBroughtSomething(const QuietTime &quiet)
{
    return quiet.messages > 0 || quiet.reminders > 0;
}

void countKeptMessage(QuietTime &quiet)
{
    quiet.messages = oneMore(quiet.messages);
}

bool startQuietTime(qint64 now, std::optional<qint64> minutes)
{
    const std::shared_ptr<void> turn = holdSettingsWriteTurn();
    QuietTime quiet = readQuietTime();
    if (!quietAt(quiet, now)) {
        // A new one; what one that ran out counted is not this one's.
        const QStringList marks = quiet.reminderMarks;
        quiet = QuietTime{};
        quiet.set = true;
        quiet.since = now;
        quiet.reminderMarks = marks;
    }
    // Example: now 1000 and 30 minutes give an end of 2800; no minutes, or zero or fewer, give 0.
    // A running quiet time gets only this new end.
    quiet.until = minutes && *minutes > 0 ? now + *minutes * 60 : 0;
    return writeQuietTime(quiet);
}

QuietEnd endQuietTime()
{
    const std::shared_ptr<void> turn = holdSettingsWriteTurn();
    const QuietTime quiet = readQuietTime();
    if (!quiet.set)
        return {};
    QuietTime none;
    // The marks stay, so the next quiet time does not count again a reminder this one counted.
    none.reminderMarks = quiet.reminderMarks;
    if (!writeQuietTime(none))
        return {false, std::nullopt};
    return {true, quiet};
}

QString reminderFiringMark(const QString &messagePath, qint64 due)
{
    // Blank-free, as the marks are stored blank-separated.
    const std::optional<FileIdentity> file = fileIdentity(messagePath);
    // Device and inode name the file whatever its path; the hex of the path's UTF-8 text is the
    // fallback, and it also holds no blank.
    const QString which = file ? QStringLiteral("%1:%2").arg(file->device).arg(file->inode)
                               : QString::fromLatin1(messagePath.toUtf8().toHex());
    return which + QLatin1Char('@') + QString::number(due);
}

bool countReminderFiring(QuietTime &quiet, const QString &mark, qint64 due)
{
    if (!addMark(quiet.reminderMarks, mark, due))
        return false;
    quiet.reminders = oneMore(quiet.reminders);
    return true;
}

bool claimReminderFiring(const QString &mark, qint64 due)
{
    const std::shared_ptr<void> turn = holdSettingsWriteTurn();
    QStringList marks = storedMarks(readSetting(setting::ReminderFirings));
    if (!addMark(marks, mark, due))
        return false;
    if (!writeSetting(setting::ReminderFirings, marks.join(QLatin1Char(' '))))
        qWarning().noquote() << QStringLiteral("mailwick: %1; a reminder may open twice").arg(settingsWriteProblem());
    return true;
}

} // namespace mailwick
