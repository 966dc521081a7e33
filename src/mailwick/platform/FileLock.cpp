#include "FileLock.h"

#include "RuntimeFolder.h"
#include "records/FolderPaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace mailwick {

FileLock::FileLock(const std::string &path)
{
    m_fd = openMakingFolders(path, O_RDWR | O_CREAT);
    if (m_fd < 0)
        return;
    int locked;
    do
        locked = ::flock(m_fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileLock::FileLock(const std::string &path, int waitMs)
{
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    if (lockWithin(m_fd, waitMs, &m_timedOut))
        return;
    ::close(m_fd);
    m_fd = -1;
}

bool lockWithin(int fd, int waitMs, bool *timedOut)
{
    // flock has no time limit: it is tried again after pauses that grow from a fraction of a
    // millisecond, as the usual holder lets go after one short read or write.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    long pauseNs = 200'000;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
        if (left <= 0) {
            if (timedOut)
                *timedOut = true;
            return false;
        }
        const timespec pause{0, std::min<long>(pauseNs, left)};
        ::nanosleep(&pause, nullptr);
        pauseNs = std::min(pauseNs * 2, 10'000'000L);
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // also lets the lock go
}

std::string settingsWriteLockPath()
{
    return lockFolderPath() + "/mailwick-settings.lock";
}

} // namespace mailwick
