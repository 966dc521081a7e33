/*
 * Marks a Maildir message read by renaming its file into cur/ with S among its flags, never
 * replacing another file. markMaildirMessageRead checks that the path lies in new/ or cur/ of a
 * Maildir and takes the message's unique name from it. It then finds where the file lies now,
 * builds the seen name with maildirSeenName and renames the file with renameNoReplace. A rename
 * that fails with ENOENT means the file moved between the search and the rename, so the search
 * runs again, for three attempts in all.
 */
#include "MaildirMark.h"

#include "MaildirFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace mailwick {

namespace {

// lstat does not follow links, so a symlink, directory or socket is never taken for the message
// file.
bool plainFile(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// A failure other than ENOENT (EACCES, for one) counts as existing, so the fallback rename refuses
// rather than risk replacing a file it could not check.
bool exists(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 || errno != ENOENT;
}

// Where the message lies now: the file named, else the one of new/ or cur/ with its unique
// name (a reader moves and renames it). Empty when it is gone.
QString findMessage(const QString &maildir, const QString &path, const QByteArray &unique)
{
    // The named file is taken while it is still a regular file; a directory is listed only once it
    // has been moved or renamed.
    if (plainFile(path))
        return path;
    // cur/ is searched first, so if both folders hold the unique name, the file in cur/ is the one
    // marked.
    for (const char *sub : {"cur", "new"}) {
        const QString folder = maildir + QLatin1Char('/') + QLatin1String(sub);
        // Hidden and System are listed too; plainFile then keeps only regular files.
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
        for (const QString &name : names) {
            // Files match by the name before the colon: "1700000000.M1P2.host:2,RS" matches the
            // unique "1700000000.M1P2.host".
            if (maildirUnique(QFile::encodeName(name)) == unique && plainFile(folder + QLatin1Char('/') + name))
                return folder + QLatin1Char('/') + name;
        }
    }
    return {};
}

// rename(2) that never replaces: a file system without RENAME_NOREPLACE gets a look first.
int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the file system or kernel lacks RENAME_NOREPLACE; any other errno,
    // EEXIST and ENOENT included, goes back to the caller unchanged.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (exists(to))
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

} // namespace

QByteArray maildirSeenName(const QByteArray &fileName)
{
    // Worked cases: "123.M1P2.h" gives "123.M1P2.h:2,S"; "x:2,RF" gives "x:2,FRS"; "x:2,S" stays
    // "x:2,S"; "x:1,abc" gives an empty result.
    const qsizetype colon = fileName.indexOf(':');
    if (colon < 0)
        return fileName + ":2,S";
    const QByteArray info = fileName.mid(colon + 1);
    if (!info.startsWith("2,"))
        return {};
    QByteArray flags = info.mid(2);
    if (!flags.contains('S'))
        flags.append('S');
    // Sorting, then std::unique on the sorted run, keeps the flags in ASCII order with each one
    // once, so "x:2,TST" becomes "x:2,ST".
    std::sort(flags.begin(), flags.end());
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
    return fileName.left(colon) + ":2," + flags;
}

bool markMaildirMessageRead(const QString &path, QString *problem)
{
    const QFileInfo info(path);
    const QString sub = info.dir().dirName();
    // For "/home/a/Mail/new/m1", sub is "new" and maildir is "/home/a/Mail".
    const QString maildir = QFileInfo(info.path()).path();
    if ((sub != QLatin1String("new") && sub != QLatin1String("cur")) || !isMaildir(maildir)) {
        *problem = QStringLiteral("%1 is not a message of a Maildir").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The unique part never changes when a reader renames the file, so it is taken once here and
    // used in every attempt.
    const QByteArray unique = maildirUnique(QFile::encodeName(info.fileName()));
    // A reader may move it between the look and the rename: looked for again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString now = findMessage(maildir, path, unique);
        if (now.isEmpty()) {
            *problem = QStringLiteral("the message is no longer in %1 (a mail program moved or deleted it)")
                           .arg(QDir::toNativeSeparators(maildir));
            return false;
        }
        const QFileInfo found(now);
        const bool inCur = found.dir().dirName() == QLatin1String("cur");
        const QByteArray name = QFile::encodeName(found.fileName());
        // Already in cur/ with S: nothing to rename, and this still counts as success.
        if (inCur && maildirHasFlag(name, 'S'))
            return true;
        const QByteArray seen = maildirSeenName(name);
        if (seen.isEmpty()) {
            *problem = QStringLiteral("its file name carries flags Maildir does not define: %1").arg(found.fileName());
            return false;
        }
        // The target is always in cur/, whether the file comes from new/ or only gains a flag in
        // cur/.
        const QString target = maildir + QStringLiteral("/cur/") + QFile::decodeName(seen);
        const int error = renameNoReplace(now, target);
        if (error == 0)
            return true;
        if (error == EEXIST) {
            *problem = QStringLiteral("another file is named %1 already").arg(QDir::toNativeSeparators(target));
            return false;
        }
        // ENOENT alone falls through to the next attempt: the source vanished after findMessage
        // found it.
        if (error != ENOENT) {
            *problem = QStringLiteral("%1 could not be renamed: %2").arg(QDir::toNativeSeparators(now),
                                                                       QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
    }
    *problem = QStringLiteral("the message kept moving while it was being marked");
    return false;
}

} // namespace mailwick
