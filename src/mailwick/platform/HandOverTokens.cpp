// The hand-over's token files, and the sweep of those that killed writers left behind.

#include "CommandLineSlot.h"
#include "HandOverTokens.h"

#include "PreviousInstance.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

namespace handover {

std::string tokenPath(const std::string &folder, uint32_t token)
{
    return folder + '/' + std::string(kTokenPrefix) + std::to_string(token) + ".lock";
}

std::string takenPath(const std::string &folder, uint32_t token)
{
    return tokenPath(folder, token) + std::string(kTakenSuffix);
}

TokenState tokenState(const std::string &path)
{
    // Read-only: closing it must not look like the end of its writer to a watching sender.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ELOOP || errno == ENXIO ? TokenState::Abandoned : TokenState::Unknown;
    struct stat status;
    TokenState state = TokenState::Unknown;
    if (::fstat(fd, &status) == 0) {
        if (!S_ISREG(status.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            state = TokenState::Abandoned;
        else if (errno == EWOULDBLOCK)
            state = TokenState::Held;
    }
    ::close(fd);
    return state;
}

uint32_t randomToken()
{
    uint32_t token = 0;
    while (token == 0) {
        if (::getrandom(&token, sizeof token, 0) != ssize_t(sizeof token)) {
            // No kernel source: the time and the process differ between writers, and the
            // token file is created exclusively anyway.
            timespec now;
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            token = uint32_t(now.tv_nsec) ^ (uint32_t(::getpid()) << 12) ^ uint32_t(now.tv_sec);
        }
    }
    return token;
}

} // namespace handover

using namespace handover;

int removeAbandonedHandOverFiles()
{
    // A writer waits a few seconds at most; a minute also keeps clear of one that has just
    // created its token file and not locked it yet.
    constexpr time_t kAbandonedAfterSeconds = 60;
    const std::string folder = lockFolderPath();
    DIR *listing = ::opendir(folder.c_str());
    if (!listing)
        return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kTokenPrefix))
            continue;
        const std::string path = folder + '/' + std::string(name);
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)
            || now - status.st_mtime < kAbandonedAfterSeconds)
            continue;
        // Whatever kind of file stands under these names is a leftover unless a waiting writer
        // holds the token file it belongs to. A FIFO is judged by its token file's lock, not by
        // whether that file is still listed, so both go in the same sweep in any order.
        std::string token;
        if (name.ends_with(".lock"))
            token = path;
        else if (name.ends_with(".lock.taken"))
            token = path.substr(0, path.size() - kTakenSuffix.size());
        else
            continue;
        const bool abandoned = tokenState(token) == TokenState::Abandoned;
        if (abandoned && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

} // namespace mailwick
