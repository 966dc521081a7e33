#include "PreviousInstance.h"

#include "records/FolderPaths.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

std::string lockFolderPath()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status;
    if (runtime && *runtime && ::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode))
        return runtime;
    return dataFolderPath();
}

std::string instanceLockPath()
{
    return lockFolderPath() + "/mailwick.lock";
}

bool anotherInstanceRuns()
{
    static int answer = -1;
    if (answer >= 0)
        return answer == 1;

    // Kept open (and locked) until the process ends; not inherited by children.
    const int fd = openMakingFolders(instanceLockPath(), O_RDWR | O_CREAT);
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
