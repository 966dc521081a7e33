/*
 * Builds FileIdentity values from statx for a path, a name in an open folder, or an already open
 * descriptor. All three go through identityFrom, which fills the fields and keeps only the name's
 * last part. sameFile compares two identities with their names set aside. arrivalTime turns the
 * arrival stamp into a local QDateTime.
 */
#include "FileIdentity.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace mailwick {

namespace {

FileTime fileTime(const struct statx_timestamp &stamp)
{
    return {stamp.tv_sec, stamp.tv_nsec};
}

} // namespace

QDateTime FileIdentity::arrivalTime() const
{
    const FileTime when = arrival();
    // Whole milliseconds since the epoch: 5 s and 250000000 ns give 5000 + 250 = 5250 ms, and
    // anything below a millisecond is dropped.
    return QDateTime::fromMSecsSinceEpoch(when.seconds * 1000 + when.nanoseconds / 1000000, Qt::LocalTime);
}

namespace {

std::optional<FileIdentity> identityFrom(int dirFd, const char *path, int flags, const QByteArray &name)
{
    struct statx info {};
    // AT_STATX_SYNC_AS_STAT asks for the same syncing that stat does. With flags 0 a link is
    // followed to what it names.
    if (::statx(dirFd, path, flags | AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME, &info) != 0)
        return std::nullopt;
    FileIdentity identity;
    const qsizetype slash = name.lastIndexOf('/');
    identity.name = slash < 0 ? name : name.mid(slash + 1);
    // The device is packed with the major number in the high 32 bits and the minor in the low 32,
    // so equal devices compare equal.
    identity.device = (std::uint64_t(info.stx_dev_major) << 32) | info.stx_dev_minor;
    identity.inode = info.stx_ino;
    identity.size = std::int64_t(info.stx_size);
    identity.modified = fileTime(info.stx_mtime);
    identity.changed = fileTime(info.stx_ctime);
    // The birth time is used only when the file system reports it in the mask. Otherwise it is the
    // modification time, so arrival() falls back to that.
    identity.born = (info.stx_mask & STATX_BTIME) ? fileTime(info.stx_btime) : identity.modified;
    identity.regular = S_ISREG(info.stx_mode);
    return identity;
}

} // namespace

bool sameFile(const FileIdentity &a, const FileIdentity &b)
{
    // The copy carries b's name, so the defaulted == compares every other field and the names
    // never decide.
    FileIdentity named = a;
    named.name = b.name;
    return named == b;
}

std::optional<FileIdentity> fileIdentityAt(int folderFd, const QByteArray &name)
{
    // An empty name gives nothing instead of reaching statx.
    if (name.isEmpty())
        return std::nullopt;
    return identityFrom(folderFd, name.constData(), 0, name);
}

std::optional<FileIdentity> fileIdentityOf(int fd, const QByteArray &name)
{
    // AT_EMPTY_PATH with "" makes statx describe the open descriptor itself, even if its name now
    // leads to another file.
    return identityFrom(fd, "", AT_EMPTY_PATH, name);
}

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    // AT_FDCWD resolves a relative path against the current directory.
    return fileIdentityAt(AT_FDCWD, QFile::encodeName(path));
}

} // namespace mailwick
