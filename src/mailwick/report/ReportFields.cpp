#include "ReportFields.h"

#include "records/ArrivalTime.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace mailwick {

QTime parseTimeOfDay(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString half = m.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return {};
        if (half == QLatin1String("AM") && hour == 12)
            hour = 0;
        else if (half == QLatin1String("PM") && hour < 12)
            hour += 12;
    }
    return QTime(hour, minute, second); // invalid when out of range
}

bool isDateOrTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (parseTimeOfDay(t).isValid())
        return true;
    // The system's own time and date forms, then the usual fixed ones.
    const QLocale locale = QLocale::system();
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (locale.toTime(t, type).isValid() || locale.toDate(t, type).isValid()
            || locale.toDateTime(t, type).isValid())
            return true;
    }
    return QDateTime::fromString(t, Qt::ISODate).isValid()
        || QDate::fromString(t, Qt::ISODate).isValid()
        || QDateTime::fromString(t, Qt::RFC2822Date).isValid();
}

QTime sentTime(const QString &dateText)
{
    const QStringList pieces = dateText.split(QLatin1Char(' '));
    for (const QString &piece : pieces) {
        if (piece.contains(QLatin1Char(':')) && piece.size() > 4)
            return parseTimeOfDay(piece.trimmed());
    }
    return {};
}

QString alarmColumnText(const QString &alarmTime)
{
    return isDateOrTime(alarmTime) ? alarmTime : kNoAlarm;
}

QString reportTimeText(const QTime &time)
{
    static const QString format = longTimeFormatWithoutZone();
    return QLocale::system().toString(time, format);
}

} // namespace mailwick
