#include "MailboxLock.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <fcntl.h>
#include <lockfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace mailwick {

namespace {

// A writer's lock through fcntl, either kind: open file description locks and process locks
// conflict with each other, and both answer the query. Only a write lock keeps a reader out.
bool kernelLockHeld(int fd)
{
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0)
        return probe.l_type != F_UNLCK;
    if (errno != EINVAL)
        return false;
    probe = {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK; // a kernel before 3.15
}

// flock has no query; the kernel's table of locks lists it ("FLOCK ADVISORY WRITE pid
// major:minor:inode ..."), so no lock of our own is needed to find it.
bool flockHeld(const struct stat &file)
{
    std::FILE *table = std::fopen("/proc/locks", "re");
    if (!table)
        return false;
    char kind[16] = {}, mode[16] = {}, access[16] = {};
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    bool held = false;
    char line[256];
    while (!held && std::fgets(line, sizeof line, table)) {
        // "->" marks a waiter, which holds nothing.
        if (std::sscanf(line, "%*[^:]: %15s %15s %15s %*d %x:%x:%llu", kind, mode, access, &major, &minor, &inode) == 6)
            held = std::string_view(kind) == "FLOCK" && std::string_view(access) == "WRITE" && major == ::major(file.st_dev)
                   && minor == ::minor(file.st_dev) && inode == file.st_ino;
    }
    std::fclose(table);
    return held;
}

} // namespace

bool mailboxBeingWritten(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Only a live dot-lock counts: one a killed delivery agent left behind goes stale by the
    // mail tools' rule and no longer keeps the mail from being read.
    if (::lockfile_check((name + ".lock").constData(), 0) == 0)
        return true;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false; // nothing to read either; the reader says why
    struct stat status {};
    const bool held = kernelLockHeld(fd) || (::fstat(fd, &status) == 0 && flockHeld(status));
    ::close(fd);
    return held;
}

} // namespace mailwick
