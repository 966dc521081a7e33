#include "WatchSnapshot.h"

#include "MboxFile.h"
#include "MboxState.h"
#include "platform/FileLock.h"
#include "platform/RuntimeFolder.h"
#include "records/WatchedPaths.h"
#include "settings/Settings.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace mailwick {

namespace {

// The mbox is read this much at a time, never whole.
constexpr qint64 kSnapshotPartBytes = 16 * 1024 * 1024;
// A service starting meanwhile waits longer than this for the lock.
constexpr int kLockWaitMs = 200;

std::optional<WatchState> snapshotMaildir(const QString &path)
{
    const QStringList subs = maildirFolders(path);
    if (subs.isEmpty())
        return std::nullopt;
    QList<MaildirListing> listed;
    for (const QString &sub : subs) {
        const std::optional<QList<MaildirEntry>> entries = listMaildir(sub);
        if (!entries)
            return std::nullopt;
        listed.append({sub == path ? QByteArray() : QFile::encodeName(QFileInfo(sub).fileName()), *entries});
    }
    WatchState state;
    takeNewMaildirMessages(state, listed); // a first look: everything is known, nothing new
    return state;
}

} // namespace

QString watchLockPath()
{
    return QString::fromStdString(lockFolderPath()) + QStringLiteral("/mailwick-watch.lock");
}

bool snapshotMbox(const QString &path, WatchState &state)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // Every message there now is known: a first look at a folder has no new mail.
    const qint64 size = status.st_size;
    const MboxScan scan = scanMbox(file, 0, size, kSnapshotPartBytes, true, false);
    takeMboxRead(state, scan.messages, true);
    state.stored = true;
    state.device = quint64(status.st_dev);
    state.inode = quint64(status.st_ino);
    state.size = size;
    return true;
}

std::optional<WatchState> watchSnapshot(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return snapshotMaildir(path);
    WatchState state;
    if (info.isFile() && snapshotMbox(path, state))
        return state;
    return std::nullopt;
}

bool writeWatchSnapshot(const QString &path)
{
    const QString watched = watchedPathOf(path);
    if (watched.isEmpty())
        return false;
    const FileLock lock(QFile::encodeName(watchLockPath()).toStdString(), kLockWaitMs);
    if (!lock.held()) {
        // A service watches: the folders of its list have their state in its hands.
        for (const QString &entry : readList(setting::WatchFolders)) {
            if (watchedPathOf(entry) == watched)
                return false;
        }
    }
    const std::optional<WatchState> state = watchSnapshot(watched);
    return state && saveWatchState(watchStatePath(watched), *state);
}

} // namespace mailwick
