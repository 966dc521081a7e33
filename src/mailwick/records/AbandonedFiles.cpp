/*
 * Removes hidden message copies once they are a minute old. Before removing a copy, it scans /proc
 * for any open descriptor that resolves to the same device and inode.
 */
#include "AbandonedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

namespace {

// What the path names (links followed) as device and inode; nothing when it cannot be asked.
std::optional<std::pair<dev_t, ino_t>> deviceAndInode(const QByteArray &path)
{
    // stat follows links, and each /proc/<pid>/fd entry is a link to the open file, so both sides
    // compare by device and inode.
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return std::nullopt;
    return std::make_pair(info.st_dev, info.st_ino);
}

} // namespace

bool heldOpenByAnyProcess(const QString &path)
{
    // A file that cannot be stat'ed counts as not held.
    const auto wanted = deviceAndInode(QFile::encodeName(path));
    if (!wanted)
        return false;
    DIR *processes = ::opendir("/proc");
    if (!processes)
        return true; // unknown: keep the file
    bool held = false;
    while (const dirent *process = ::readdir(processes)) {
        if (held)
            break;
        // Only entries starting with a digit are process directories.
        if (process->d_name[0] < '0' || process->d_name[0] > '9')
            continue;
        const QByteArray fdFolder = QByteArray("/proc/") + process->d_name + "/fd";
        DIR *fds = ::opendir(fdFolder.constData());
        if (!fds)
            continue; // another user's, or gone
        while (const dirent *fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            // A descriptor that cannot be stat'ed yields nothing, which never equals the wanted
            // pair.
            if (deviceAndInode(fdFolder + '/' + fd->d_name) == wanted) {
                held = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(processes);
    return held;
}

int removeAbandonedCopies(const QString &folder, const QDateTime &now)
{
    const QDir dir(folder);
    const QFileInfoList hidden =
        dir.entryInfoList({QStringLiteral(".message_*"), QStringLiteral(".message-*")},
                          QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    int removed = 0;
    for (const QFileInfo &copy : hidden) {
        // A copy written 45 seconds ago is skipped, while one written 90 seconds ago goes on to
        // the open-file scan. A modification time in the future gives a negative age and is
        // skipped too.
        if (copy.lastModified().secsTo(now) < kAbandonedAfterSeconds)
            continue;
        // The costly /proc scan runs only for copies that are already old enough.
        if (heldOpenByAnyProcess(copy.absoluteFilePath()))
            continue;
        // Only copies actually removed are counted.
        if (QFile::remove(copy.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

} // namespace mailwick
