/*
 * Converts alarm times between text and QTime. Parsing tries a fixed hours-and-minutes pattern
 * first, then the system locale's long and short time formats, while output uses the locale's long
 * format without the zone. minuteKey reduces a time to hour and minute, so comparisons ignore
 * seconds.
 */
#include "AlarmTime.h"

#include "records/ArrivalTime.h"

#include <QLocale>
#include <QRegularExpression>

namespace mailwick {

namespace {

std::optional<QTime> parsePlain(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(?:([AaPp])\\.?[Mm]\\.?)?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString half = m.captured(4).toUpper();
    if (!half.isEmpty()) {
        // With AM/PM the hour must be 1 to 12: 12 AM gives 0, 12 PM gives 12, and 2 PM gives 14.
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (half == QLatin1String("P") ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    // QTime refuses hours above 23 and minutes or seconds above 59, so "25:00" and "9:60" end
    // here.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

std::optional<QTime> parseTimeText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const std::optional<QTime> plain = parsePlain(trimmed))
        return plain;
    // Times written under a locale with its own separators or day-half names.
    const QLocale locale = QLocale::system();
    for (const QString &format : {longTimeFormatWithoutZone(),
                                  timeFormatWithoutZone(locale.timeFormat(QLocale::ShortFormat))}) {
        const QTime time = locale.toTime(trimmed, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

QString defaultTimeText(const QTime &time)
{
    return QLocale::system().toString(time, longTimeFormatWithoutZone());
}

QString shortTimeText(const QTime &time)
{
    const QString text = defaultTimeText(time);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Keeps the hour, the colon and two minute digits, so "9:15:00 AM" gives "9:15", dropping the
    // seconds and any day-half suffix.
    if (colon == 1 || colon == 2)
        return text.left(colon + 3);
    return text;
}

QString minuteKey(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace mailwick
