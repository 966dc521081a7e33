/*
 * Decides whether a chosen path can be watched. checkWatchedMailbox first refuses an empty path or
 * a full list. It then tests what lies at the path: a folder goes to checkFolder, which looks for
 * a Maildir layout with readable new/ and cur/ folders, and a file goes to checkFile, which looks
 * for an mbox start. Last, it compares the resolved path with the listed entries and the data
 * folder through WatchedPaths. Each refusal is the end of a sentence naming the reason, with the
 * system's error text where a read failed.
 */
#include "WatchedMailbox.h"

#include "Folders.h"
#include "WatchedPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace mailwick {

namespace {

MailboxCheck refused(const QString &why)
{
    return {MailboxKind::None, why};
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// 0 when the folder can be listed, else the error.
int listable(const QString &folder)
{
    // Opening and closing the folder tests the right to list it, which an existence test alone
    // would not show.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return errno;
    ::closedir(dir);
    return 0;
}

bool isFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

// As the watch reads one: new/ and cur/ beside each other (tmp/ is the deliverer's).
bool isMaildir(const QString &folder)
{
    return isFolder(folder + QStringLiteral("/new")) && isFolder(folder + QStringLiteral("/cur"));
}

MailboxCheck checkFolder(const QString &path)
{
    if (const int error = listable(path))
        return refused(QStringLiteral("the folder cannot be read (%1)").arg(systemError(error)));
    QStringList maildirs;
    if (isMaildir(path))
        maildirs.append(path);
    // The pattern ".?*" with NoDotAndDotDot takes hidden subfolders of at least two characters
    // other than "..", that is, the Maildir++ ".Name" folders.
    const QStringList subfolders = QDir(path).entryList({QStringLiteral(".?*")},
                                                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : subfolders) {
        if (isMaildir(path + QLatin1Char('/') + name))
            maildirs.append(path + QLatin1Char('/') + name);
    }
    if (maildirs.isEmpty())
        return refused(QStringLiteral("it is no Maildir (no new and cur folders in it)"));
    for (const QString &maildir : std::as_const(maildirs)) {
        // Both new/ and cur/ of every Maildir found must be listable. The reason names the folder
        // relative to the chosen path, such as "new" or ".Work/cur".
        for (const char *part : {"/new", "/cur"}) {
            if (const int error = listable(maildir + QLatin1String(part)))
                return refused(QStringLiteral("its %1 folder cannot be read (%2)")
                                   .arg(QDir(path).relativeFilePath(maildir + QLatin1String(part)),
                                        systemError(error)));
        }
    }
    return {MailboxKind::Maildir, {}};
}

MailboxCheck checkFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return refused(QStringLiteral("the file cannot be read (%1)").arg(systemError(errno)));
    char start[5];
    ssize_t got = 0;
    // A read may return fewer bytes than asked, or be interrupted by a signal, so the loop goes on
    // until five bytes, the length of "From ", are in or the file ends.
    while (got < ssize_t(sizeof start)) {
        const ssize_t n = ::read(fd, start + got, sizeof start - size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return refused(QStringLiteral("the file cannot be read (%1)").arg(systemError(error)));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // An mbox whose mail has all been read or moved away is empty until the next delivery.
    if (got == 0)
        return {MailboxKind::Mbox, {}};
    // A file of one to four bytes cannot hold "From " and is refused, as is any file that starts
    // otherwise.
    if (got == ssize_t(sizeof start) && std::memcmp(start, "From ", sizeof start) == 0)
        return {MailboxKind::Mbox, {}};
    return refused(QStringLiteral("it is no mbox file (it does not begin with a \"From \" line)"));
}

} // namespace

MailboxCheck checkWatchedMailbox(const QString &path, const QStringList &listed)
{
    if (path.isEmpty())
        return refused(QStringLiteral("no path was given"));
    // Once the list holds kWatchFoldersLimit entries or more, any path is refused before anything
    // on disk is looked at.
    if (listed.size() >= kWatchFoldersLimit)
        return refused(QStringLiteral("the list holds %1 entries, the most that are watched").arg(kWatchFoldersLimit));
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is missing reaches this point with
    // isSymLink() true.
    if (!info.exists())
        return refused(info.isSymLink() ? QStringLiteral("it is a link to nothing")
                                        : QStringLiteral("it does not exist"));
    const MailboxCheck check = info.isDir() ? checkFolder(path)
                               : info.isFile() ? checkFile(path)
                                               : refused(QStringLiteral("it is neither a folder nor a file"));
    if (!check.accepted())
        return check;
    QList<ResolvedMailbox> there;
    for (const QString &entry : listed)
        there.append(resolveMailbox(watchedPathOf(entry)));
    // The path and the listed entries all go through watchedPathOf and are then resolved, so the
    // same mailbox spelled two ways compares as one.
    if (const QString overlap = overlapRefusal(resolveMailbox(watchedPathOf(path)), there, dataFolder()); !overlap.isEmpty())
        return refused(overlap);
    return check;
}

} // namespace mailwick
