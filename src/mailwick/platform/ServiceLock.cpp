#include "ServiceLock.h"

#include "RuntimeFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mailwick {

std::string serviceLockPath()
{
    return lockFolderPath() + "/mailwick-service.lock";
}

bool residentServiceRuns()
{
    const int fd = ::open(serviceLockPath().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false; // no service has run here yet
    int result;
    do
        result = ::flock(fd, LOCK_SH | LOCK_NB);
    while (result != 0 && errno == EINTR);
    const bool held = result != 0 && errno == EWOULDBLOCK;
    ::close(fd); // lets the shared lock go
    return held;
}

} // namespace mailwick
