#include "PlacementRecordFile.h"

#include "FileLock.h"
#include "RuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace mailwick {

namespace {

constexpr size_t kMaxRecordBytes = 256 * 1024;

int openRegular(const std::string &path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat status;
        if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
            return fd;
        if (fd >= 0)
            ::close(fd);
        else if (errno != ELOOP && errno != ENXIO && errno != EISDIR && errno != EWOULDBLOCK)
            return -1;
        // A link, a FIFO, a folder or a device where the record belongs: set aside.
        const std::string aside = path + ".not-a-file." + std::to_string(::getpid());
        if (::rename(path.c_str(), aside.c_str()) != 0)
            return -1;
        std::fprintf(stderr, "mailwick: %s was no plain file; it was renamed to %s.\n", path.c_str(),
                     aside.c_str());
    }
    return -1;
}

} // namespace

PlacementRecordFile::PlacementRecordFile(int waitMs)
    : PlacementRecordFile(placementRecordPath(), waitMs)
{
}

PlacementRecordFile::PlacementRecordFile(const std::string &path, int waitMs)
{
    m_fd = openRegular(path);
    if (m_fd < 0)
        return;
    // Bounded: a stuck or hostile holder costs a dialog its spreading, never its showing.
    if (lockWithin(m_fd, waitMs))
        return;
    ::close(m_fd);
    m_fd = -1;
}

PlacementRecordFile::~PlacementRecordFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string PlacementRecordFile::read() const
{
    std::string text;
    if (m_fd < 0)
        return text;
    char buffer[4096];
    off_t offset = 0;
    while (text.size() < kMaxRecordBytes) {
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        offset += n;
    }
    if (text.size() > kMaxRecordBytes)
        text.resize(kMaxRecordBytes);
    return text;
}

bool PlacementRecordFile::write(const std::string &text) const
{
    if (m_fd < 0)
        return false;
    // Written over the old text and then cut to length: emptying the file first would free its
    // block only to take one again, a journal write each on a disk file system.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(m_fd, text.data() + done, text.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return ::ftruncate(m_fd, off_t(text.size())) == 0;
}

std::string placementRecordPath()
{
    std::string display;
    if (const char *d = std::getenv("DISPLAY"))
        display = d;
    // ":0.0" and ":0" are one display.
    if (const size_t colon = display.rfind(':'); colon != std::string::npos) {
        if (const size_t dot = display.find('.', colon); dot != std::string::npos)
            display.resize(dot);
    }
    for (char &c : display) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == '.' || c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    if (display.empty())
        display = "none";
    return lockFolderPath() + "/mailwick-places-" + display;
}

bool processAlive(pid_t pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace mailwick
