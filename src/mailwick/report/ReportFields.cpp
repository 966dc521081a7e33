#include "ReportFields.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <limits>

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

QString alarmColumnText(const QString &alarmTime)
{
    return isDateOrTime(alarmTime) ? alarmTime : kNoAlarm;
}

namespace {

// RFC 5322 comments, "(CET)", nested ones included.
QString withoutComments(const QString &text)
{
    QString out;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

// The zone names RFC 5322 still accepts as obsolete forms; Qt reads numeric offsets only.
QString numericZone(const QString &text)
{
    static const struct {
        const char *name;
        const char *offset;
    } zones[] = {{"UT", "+0000"}, {"GMT", "+0000"}, {"Z", "+0000"}, {"EST", "-0500"}, {"EDT", "-0400"},
                 {"CST", "-0600"}, {"CDT", "-0500"}, {"MST", "-0700"}, {"MDT", "-0600"},
                 {"PST", "-0800"}, {"PDT", "-0700"}};
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    if (blank < 0)
        return text;
    const QString last = text.mid(blank + 1).toUpper();
    for (const auto &zone : zones) {
        if (last == QLatin1String(zone.name))
            return text.left(blank + 1) + QLatin1String(zone.offset);
    }
    return text;
}

} // namespace

QDateTime sentDateTime(const QString &dateText)
{
    const QString text = withoutComments(dateText).simplified();
    if (text.isEmpty())
        return {};
    // Some senders write the hour with one digit, "9:05:00".
    QString twoDigitHour = numericZone(text);
    twoDigitHour.replace(QRegularExpression(QStringLiteral("(?<=^|\\s)(\\d):(\\d\\d)")), QStringLiteral("0\\1:\\2"));
    for (const QString &candidate : {text, numericZone(text), twoDigitHour}) {
        const QDateTime when = QDateTime::fromString(candidate, Qt::RFC2822Date);
        if (when.isValid())
            return when;
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

QString reportDateTimeText(const QDateTime &when, const QDate &today)
{
    if (!when.isValid())
        return {};
    const QDateTime local = when.toLocalTime();
    const QLocale locale = QLocale::system();
    if (local.date() == today)
        return locale.toString(local.time(), QLocale::ShortFormat);
    return locale.toString(local, QLocale::ShortFormat);
}

qint64 timeSortKey(const QDateTime &when)
{
    return when.isValid() ? when.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
}

} // namespace mailwick
