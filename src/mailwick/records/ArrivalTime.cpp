#include "ArrivalTime.h"

#include "FileIdentity.h"

#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace mailwick {

namespace {

bool arrivalStampAt(int dirFd, const char *name, int flags, struct timespec &stamp)
{
    struct statx info {};
    if (::statx(dirFd, name, flags | AT_STATX_SYNC_AS_STAT, STATX_BTIME | STATX_MTIME, &info) != 0)
        return false;
    struct statx_timestamp chosen = info.stx_mtime;
    const auto earlier = [](const statx_timestamp &a, const statx_timestamp &b) {
        return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
    };
    if ((info.stx_mask & STATX_BTIME) && earlier(info.stx_btime, chosen))
        chosen = info.stx_btime;
    stamp.tv_sec = chosen.tv_sec;
    stamp.tv_nsec = chosen.tv_nsec;
    return true;
}

} // namespace

QDateTime fileCreationTime(const QString &path)
{
    const std::optional<FileIdentity> identity = path.isEmpty() ? std::nullopt : fileIdentity(path);
    return identity ? identity->arrivalTime() : QDateTime();
}

bool arrivalStamp(int fd, struct timespec &stamp)
{
    return arrivalStampAt(fd, "", AT_EMPTY_PATH, stamp);
}

QString timeFormatWithoutZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            result += c;
    }
    // Removing the zone leaves the blanks that stood around it.
    result = result.trimmed();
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
    return QLocale::system().toString(created.time(), longTimeFormatWithoutZone());
}

} // namespace mailwick
