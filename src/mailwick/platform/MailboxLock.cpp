#include "MailboxLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

bool mailboxBeingWritten(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat dotLock {};
    if (::lstat((name + ".lock").constData(), &dotLock) == 0)
        return true;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false; // nothing to read either; the reader says why
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    if (!held) {
        // A shared flock is refused only while a writer holds it exclusively.
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
            held = true;
        else
            ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
}

} // namespace mailwick
