#include "HandOverSocket.h"

#include "RuntimeFolder.h"
#include "records/FolderPaths.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mailwick {

namespace {

constexpr char kSocketName[] = "mailwick-handover";

using SteadyClock = std::chrono::steady_clock;

int msLeft(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits for the events until the deadline; false when they did not come (or the wait failed).
bool waitFor(int fd, short events, SteadyClock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, msLeft(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// The folder, open: its path may be too long for a socket address, its descriptor never is.
class Folder {
public:
    explicit Folder(bool create)
    {
        const std::string path = lockFolderPath();
        if (create)
            makeFolders(path);
        m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    int fd() const { return m_fd; }

    // The address of a name in the folder: its whole path when it fits, else the path through
    // this process's descriptor of the folder.
    bool address(const char *name, sockaddr_un &to, socklen_t &length) const
    {
        std::memset(&to, 0, sizeof to);
        to.sun_family = AF_UNIX;
        std::string path = lockFolderPath() + '/' + name;
        if (path.size() >= sizeof to.sun_path)
            path = "/proc/self/fd/" + std::to_string(m_fd) + '/' + name;
        if (path.size() >= sizeof to.sun_path)
            return false;
        std::memcpy(to.sun_path, path.c_str(), path.size() + 1);
        length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        return true;
    }

private:
    int m_fd = -1;
};

// Connects within the wait. The socket's errno on failure (ENOENT, ECONNREFUSED, ...).
int connectTo(const Folder &folder, int fd, SteadyClock::time_point deadline)
{
    sockaddr_un to;
    socklen_t length = 0;
    if (!folder.address(kSocketName, to, length))
        return ENAMETOOLONG;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), length) == 0)
        return 0;
    if (errno != EINPROGRESS && errno != EAGAIN)
        return errno;
    // A listener whose queue is full: wait for room, within the bound.
    while (errno == EAGAIN && msLeft(deadline) > 0) {
        ::usleep(1000);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), length) == 0)
            return 0;
    }
    if (errno != EINPROGRESS)
        return errno;
    if (!waitFor(fd, POLLOUT, deadline))
        return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error;
}

bool writeAll(int fd, const char *data, size_t size, SteadyClock::time_point deadline)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

const char *kindOfFile(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISREG(mode))
        return "a file";
    return "a device";
}

// Moves what stands at the socket's path out of the way, with one line.
void setAside(const Folder &folder, const struct stat &status)
{
    const std::string path = lockFolderPath() + '/' + kSocketName;
    const std::string aside = std::string(kSocketName) + ".set-aside-" + std::to_string(::time(nullptr))
        + '-' + std::to_string(::getpid());
    if (::renameat(folder.fd(), kSocketName, folder.fd(), aside.c_str()) == 0)
        std::fprintf(stderr, "mailwick: %s was %s, not the hand-over socket; moved it to %s/%s\n",
                     path.c_str(), kindOfFile(status.st_mode), lockFolderPath().c_str(), aside.c_str());
    else
        std::fprintf(stderr, "mailwick: %s is %s, not the hand-over socket, and cannot be moved: %s\n",
                     path.c_str(), kindOfFile(status.st_mode), std::strerror(errno));
}

// The folder's lock, held while a listener looks at the path and takes it: two first starts
// that race find one another, and neither removes the other's fresh socket.
class FolderTurn {
public:
    explicit FolderTurn(const Folder &folder) : m_fd(folder.fd())
    {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(handOverWaitMs());
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || msLeft(deadline) == 0)
                return;
            ::usleep(2000);
        }
        m_held = true;
    }
    ~FolderTurn()
    {
        if (m_held)
            ::flock(m_fd, LOCK_UN);
    }
    FolderTurn(const FolderTurn &) = delete;
    FolderTurn &operator=(const FolderTurn &) = delete;
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

enum class PathState { Free, Live, Blocked };

// What stands at the path now: nothing (or a stale socket, removed, or anything else, set
// aside), a live listener's socket, or something that cannot be moved.
PathState clearPath(const Folder &folder)
{
    struct stat status;
    if (::fstatat(folder.fd(), kSocketName, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? PathState::Free : PathState::Blocked;
    if (!S_ISSOCK(status.st_mode)) {
        setAside(folder, status);
        return ::fstatat(folder.fd(), kSocketName, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
                   ? PathState::Free
                   : PathState::Blocked;
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return PathState::Blocked;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(handOverWaitMs());
    const int error = connectTo(folder, probe, deadline);
    ::close(probe);
    if (error == 0)
        return PathState::Live;
    // Only a refused connection shows that nobody listens; anything else may be a busy one.
    if (error != ECONNREFUSED)
        return PathState::Blocked;
    return ::unlinkat(folder.fd(), kSocketName, 0) == 0 || errno == ENOENT ? PathState::Free : PathState::Blocked;
}

} // namespace

std::string handOverSocketPath()
{
    return lockFolderPath() + '/' + kSocketName;
}

int handOverWaitMs()
{
    if (const char *text = std::getenv("MAILWICK_HANDOVER_WAIT_MS")) {
        char *end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && ms >= 0 && ms <= 60000)
            return int(ms);
    }
    return 2000;
}

bool peerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

HandOverSent sendHandOver(std::string_view display, std::string_view text, int waitMs)
{
    const Folder folder(false);
    if (folder.fd() < 0)
        return HandOverSent::NoReceiver;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return HandOverSent::NotTaken;
    const auto step = std::chrono::milliseconds(waitMs);
    const int error = connectTo(folder, fd, SteadyClock::now() + step);
    if (error != 0 || !peerIsThisUser(fd)) {
        ::close(fd);
        return error == ENOENT || error == ECONNREFUSED || error == ENOTSOCK ? HandOverSent::NoReceiver
                                                                              : HandOverSent::NotTaken;
    }
    std::string request;
    request.reserve(display.size() + text.size() + 2);
    request.append(display).append(1, '\0').append(text).append(1, '\0');
    char answer = 0;
    const bool sent = writeAll(fd, request.data(), request.size(), SteadyClock::now() + step);
    const bool answered = sent && waitFor(fd, POLLIN, SteadyClock::now() + step) && ::read(fd, &answer, 1) == 1;
    ::close(fd);
    if (answered && answer == kHandOverOtherDisplay)
        return HandOverSent::OtherDisplay;
    return answered && answer == kHandOverTaken ? HandOverSent::Taken : HandOverSent::NotTaken;
}

bool parseHandOverRequest(const std::string &bytes, HandOverRequest &request, bool &broken, size_t limit)
{
    broken = bytes.size() > limit;
    const size_t first = bytes.find('\0');
    if (broken || first == std::string::npos)
        return false;
    const size_t second = bytes.find('\0', first + 1);
    if (second == std::string::npos)
        return false;
    broken = second + 1 != bytes.size();
    if (broken)
        return false;
    request.display = bytes.substr(0, first);
    request.text = bytes.substr(first + 1, second - first - 1);
    return true;
}

bool sameDisplay(std::string_view a, std::string_view b)
{
    const auto plain = [](std::string_view d) {
        if (d.substr(0, 5) == "unix:")
            d.remove_prefix(4);
        const size_t colon = d.rfind(':');
        const size_t dot = d.find('.', colon == std::string_view::npos ? 0 : colon);
        return dot == std::string_view::npos ? d : d.substr(0, dot);
    };
    return plain(a) == plain(b);
}

HandOverListenSocket::~HandOverListenSocket()
{
    close();
}

bool HandOverListenSocket::listen(Mode mode)
{
    close();
    const Folder folder(true);
    const FolderTurn turn(folder);
    if (folder.fd() < 0 || !turn.held())
        return false;
    const PathState state = clearPath(folder);
    if (state == PathState::Blocked || (state == PathState::Live && mode == Mode::IfNoneListens))
        return false;
    // Bound under a name of its own, then renamed into place: the path never lacks a socket
    // while one replaces another, and never holds one that does not listen yet.
    const std::string own = std::string(kSocketName) + ".new-" + std::to_string(::getpid());
    ::unlinkat(folder.fd(), own.c_str(), 0);
    sockaddr_un address;
    socklen_t length = 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct stat status;
    if (fd < 0 || !folder.address(own.c_str(), address, length)
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0
        || ::fchmodat(folder.fd(), own.c_str(), 0600, 0) != 0 || ::listen(fd, 128) != 0
        || ::fstatat(folder.fd(), own.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || ::renameat(folder.fd(), own.c_str(), folder.fd(), kSocketName) != 0) {
        std::fprintf(stderr, "mailwick: cannot listen for hand-overs at %s: %s\n", handOverSocketPath().c_str(),
                     std::strerror(errno));
        ::unlinkat(folder.fd(), own.c_str(), 0);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_fd = fd;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    return true;
}

void HandOverListenSocket::close()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    // The path is removed only while it still holds this socket: the resident service may
    // have taken it over meanwhile.
    const Folder folder(false);
    const FolderTurn turn(folder);
    struct stat status;
    if (folder.fd() >= 0 && turn.held()
        && ::fstatat(folder.fd(), kSocketName, &status, AT_SYMLINK_NOFOLLOW) == 0
        && status.st_dev == m_device && status.st_ino == m_inode)
        ::unlinkat(folder.fd(), kSocketName, 0);
}

} // namespace mailwick
