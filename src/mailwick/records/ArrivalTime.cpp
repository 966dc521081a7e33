#include "ArrivalTime.h"

#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>

namespace mailwick {

QDateTime fileCreationTime(const QString &path)
{
    struct statx info {};
    if (path.isEmpty()
        || ::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT,
                   STATX_BTIME | STATX_MTIME, &info) != 0)
        return {};
    const struct statx_timestamp &stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    const qint64 ms = qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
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
