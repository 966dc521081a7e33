#include "ReportFields.h"

#include <QDateTime>
#include <QLocale>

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

namespace {

bool asciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Some senders write the hour with one digit, "9:05:00": each such time, at the start or after
// a blank, gets its leading zero. Done by hand: this runs for every message listed.
QString withTwoDigitHours(QString text)
{
    for (qsizetype i = 0; i + 3 < text.size(); ++i) {
        if ((i == 0 || text[i - 1].isSpace()) && asciiDigit(text[i]) && text[i + 1] == QLatin1Char(':')
            && asciiDigit(text[i + 2]) && asciiDigit(text[i + 3])) {
            text.insert(i, QLatin1Char('0'));
            i += 4;
        }
    }
    return text;
}

} // namespace

namespace {

// Digits from i, exactly count of them (or one or two when count is 0); -1 when not so.
int digitsAt(QStringView t, qsizetype &i, int count)
{
    const qsizetype start = i;
    int value = 0;
    while (i < t.size() && asciiDigit(t[i]) && (count == 0 ? i - start < 2 : i - start < count)) {
        value = value * 10 + (t[i].unicode() - '0');
        ++i;
    }
    const qsizetype n = i - start;
    return (count == 0 ? n >= 1 : n == count) ? value : -1;
}

bool blankAt(QStringView t, qsizetype &i)
{
    return i < t.size() && t[i] == QLatin1Char(' ') && ++i;
}

// Index of the three-letter name at i among names (three letters each), from 1; 0 when none.
int nameAt(QStringView t, qsizetype &i, const char16_t *names, int count)
{
    if (i + 3 > t.size())
        return 0;
    for (int n = 0; n < count; ++n) {
        if (t.sliced(i, 3) == QStringView(names + 3 * n, 3)) {
            i += 3;
            return n + 1;
        }
    }
    return 0;
}

// The form nearly every mail program writes, "Tue, 14 Dec 2004 14:05:33 +0100" (weekday and
// seconds optional, hour of one or two digits), read without building a single text: every
// listed message has one. Invalid when the text is not in that form or not a true moment in
// it; the general reading then decides.
QDateTime plainMailDate(QStringView t)
{
    qsizetype i = 0;
    int weekday = 0;
    if (t.size() > 4 && t[3] == QLatin1Char(',')) {
        weekday = nameAt(t, i, u"MonTueWedThuFriSatSun", 7);
        if (!weekday)
            return {};
        ++i; // the comma
        if (!blankAt(t, i))
            return {};
    }
    const int day = digitsAt(t, i, 0);
    if (day < 0 || !blankAt(t, i))
        return {};
    const int month = nameAt(t, i, u"JanFebMarAprMayJunJulAugSepOctNovDec", 12);
    if (!month || !blankAt(t, i))
        return {};
    const int year = digitsAt(t, i, 4);
    if (year < 0 || !blankAt(t, i))
        return {};
    const int hour = digitsAt(t, i, 0);
    if (hour < 0 || i >= t.size() || t[i] != QLatin1Char(':'))
        return {};
    ++i;
    const int minute = digitsAt(t, i, 2);
    int second = 0;
    if (minute >= 0 && i < t.size() && t[i] == QLatin1Char(':')) {
        ++i;
        second = digitsAt(t, i, 2);
    }
    if (minute < 0 || second < 0 || !blankAt(t, i) || i + 5 != t.size())
        return {};
    const QChar sign = t[i++];
    const int zoneHours = digitsAt(t, i, 2);
    const int zoneMinutes = digitsAt(t, i, 2);
    // Offsets beyond those of any place on earth are left to the general reading.
    if ((sign != QLatin1Char('+') && sign != QLatin1Char('-')) || zoneHours < 0 || zoneMinutes < 0
        || zoneMinutes > 59 || zoneHours * 60 + zoneMinutes > 14 * 60)
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid() || (weekday && date.dayOfWeek() != weekday))
        return {};
    const int offset = (sign == QLatin1Char('-') ? -60 : 60) * (zoneHours * 60 + zoneMinutes);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace

QDateTime sentDateTime(const QString &dateText)
{
    if (const QDateTime plain = plainMailDate(dateText); plain.isValid())
        return plain;
    const QString text = withoutComments(dateText).simplified();
    if (text.isEmpty())
        return {};
    // The plain form first; each repair only when the one before it did not read.
    QDateTime when = QDateTime::fromString(text, Qt::RFC2822Date);
    if (when.isValid())
        return when;
    const QString zoned = numericZone(text);
    if (zoned != text) {
        when = QDateTime::fromString(zoned, Qt::RFC2822Date);
        if (when.isValid())
            return when;
    }
    const QString twoDigitHour = withTwoDigitHours(zoned);
    if (twoDigitHour != zoned) {
        when = QDateTime::fromString(twoDigitHour, Qt::RFC2822Date);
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
