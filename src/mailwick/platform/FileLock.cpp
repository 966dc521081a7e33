#include "FileLock.h"

#include "PreviousInstance.h"
#include "records/FolderPaths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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
