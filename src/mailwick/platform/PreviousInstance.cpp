#include "PreviousInstance.h"

#include "records/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mailwick {

QString instanceLockPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QDir(runtime).exists() ? runtime : dataFolder();
    return folder + QStringLiteral("/mailwick.lock");
}

bool anotherInstanceRuns()
{
    static int answer = -1;
    if (answer >= 0)
        return answer == 1;

    const QString path = instanceLockPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Kept open (and locked) until the process ends; not inherited by children.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        answer = 0;
        return false;
    }
    const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Downgrade (or join) to a shared lock: every running process holds one, so a later start
    // fails to take the exclusive lock while any of them lives.
    ::flock(fd, LOCK_SH);
    answer = alone ? 0 : 1;
    return !alone;
}

} // namespace mailwick
