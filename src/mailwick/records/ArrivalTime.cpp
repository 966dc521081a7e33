/*
 * Reads message arrival times through FileIdentity. It also formats them as a time of day, with
 * the locale's time-zone fields left out.
 */
#include "ArrivalTime.h"

#include "FileIdentity.h"

#include <QFile>
#include <QLocale>

#include <time.h>

namespace mailwick {

QDateTime fileCreationTime(const QString &path)
{
    // An empty path gives an invalid time without asking the file system.
    const std::optional<FileIdentity> identity = path.isEmpty() ? std::nullopt : fileIdentity(path);
    return identity ? identity->arrivalTime() : QDateTime();
}

bool arrivalStamp(int fd, struct timespec &stamp)
{
    const std::optional<FileIdentity> identity = fileIdentityOf(fd, {});
    if (!identity)
        return false;
    const FileTime arrival = identity->arrival();
    stamp.tv_sec = time_t(arrival.seconds);
    // Seconds and nanoseconds are copied as they are into the timespec.
    stamp.tv_nsec = long(arrival.nanoseconds);
    return true;
}

QString timeFormatWithoutZone(const QString &format)
{
    QString result;
    bool quoted = false;
    // A quote toggles quoting and is itself kept, so a 't' inside quoted text survives. For
    // example, "HH:mm 'at' t" becomes "HH:mm 'at'".
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            result += c;
    }
    // Removing the zone leaves the blanks that stood around it.
    result = result.trimmed();
    // "HH:mm t ss" becomes "HH:mm  ss" once the zone is dropped, and then "HH:mm ss".
    while (result.contains(QLatin1String("  ")))
        result.replace(QLatin1String("  "), QLatin1String(" "));
    return result;
}

QString longTimeFormatWithoutZone()
{
    return timeFormatWithoutZone(QLocale::system().timeFormat(QLocale::LongFormat));
}

QString arrivalTime(const QString &path)
{
    const QDateTime created = fileCreationTime(path);
    if (!created.isValid())
        return {};
    // Only the time of day is shown; the date is dropped.
    return QLocale::system().toString(created.time(), longTimeFormatWithoutZone());
}

} // namespace mailwick
