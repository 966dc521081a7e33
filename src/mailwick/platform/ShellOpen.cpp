#include "ShellOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace mailwick {

namespace {

// What xdg-mime answers, trimmed; nothing when it cannot be asked.
QString askXdgMime(const QString &program, const QStringList &arguments)
{
    QProcess query;
    query.start(program, arguments);
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

} // namespace

bool desktopHasProgramFor(const QString &path)
{
    // xdg-open starts the program detached and the desktop services count that start as
    // success, even when it finds nothing that opens the file: ask first.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true; // cannot tell; the desktop services say it when they find no launcher
    const QString type = askXdgMime(xdgMime, {QStringLiteral("query"), QStringLiteral("filetype"), path});
    if (type.isEmpty())
        return true;
    return !askXdgMime(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type}).isEmpty();
}

bool shellOpen(const QString &path)
{
    return !path.isEmpty() && desktopHasProgramFor(path)
        && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace mailwick
