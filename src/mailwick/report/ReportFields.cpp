#include "ReportFields.h"

#include "records/ArrivalTime.h"

#include <QDateTime>
#include <QLocale>

namespace mailwick {

namespace {

// One or two digits at i; -1 when there is none.
int number(const QString &t, qsizetype &i)
{
    int value = -1;
    for (int n = 0; n < 2 && i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++n, ++i)
        value = (value < 0 ? 0 : value * 10) + (t[i].unicode() - '0');
    return value;
}

void skipBlanks(const QString &t, qsizetype &i)
{
    while (i < t.size() && t[i].isSpace())
        ++i;
}

} // namespace

// H:MM, H:MM:SS, each optionally followed by AM or PM.
QTime parseTimeOfDay(const QString &t)
{
    qsizetype i = 0;
    skipBlanks(t, i);
    int hour = number(t, i);
    if (hour < 0 || i >= t.size() || t[i] != QLatin1Char(':'))
        return {};
    ++i;
    const int minute = number(t, i);
    if (minute < 0)
        return {};
    int second = 0;
    if (i < t.size() && t[i] == QLatin1Char(':')) {
        ++i;
        second = number(t, i);
        if (second < 0)
            return {};
    }
    skipBlanks(t, i);
    if (i + 1 < t.size() && t[i + 1].toUpper() == QLatin1Char('M')) {
        const QChar half = t[i].toUpper();
        if (half != QLatin1Char('A') && half != QLatin1Char('P'))
            return {};
        if (hour < 1 || hour > 12)
            return {};
        if (half == QLatin1Char('A') && hour == 12)
            hour = 0;
        else if (half == QLatin1Char('P') && hour < 12)
            hour += 12;
        i += 2;
        skipBlanks(t, i);
    }
    if (i != t.size())
        return {};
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
    for (const QStringView piece : QStringView(dateText).tokenize(QLatin1Char(' '))) {
        if (piece.contains(QLatin1Char(':')) && piece.size() > 4)
            return parseTimeOfDay(piece.trimmed().toString());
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
