#include "CommandLineSlot.h"

#include "FileLock.h"
#include "FolderWatch.h"
#include "PreviousInstance.h"
#include "records/FolderPaths.h"
#include "records/WholeWrite.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultWaitMs = 3000;
// A wait for a change is cut into slices this long, so a change the watch cannot see (a
// folder on a network file system) is still found in time.
constexpr int kWaitSliceMs = 100;
constexpr std::string_view kTokenPrefix = "mailwick-handover-";
constexpr std::string_view kSlotName = "mailwick-commandline";
constexpr std::string_view kTakenSuffix = ".taken";
// A whole command line is far below this; a larger file is read only this far.
constexpr size_t kMaxSlotBytes = 64 << 20;

std::string tokenPath(const std::string &folder, uint32_t token)
{
    return folder + '/' + std::string(kTokenPrefix) + std::to_string(token) + ".lock";
}

// The FIFO through which a receiver tells the waiting writer that it has taken the text.
std::string takenPath(const std::string &folder, uint32_t token)
{
    return tokenPath(folder, token) + std::string(kTakenSuffix);
}

std::string slotPath(const std::string &folder)
{
    return folder + '/' + std::string(kSlotName);
}

// An exclusive lock beside the instance lock, held for one read-modify-write of the slot.
class SlotLock : public FileLock {
public:
    explicit SlotLock(const std::string &folder) : FileLock(folder + "/mailwick-commandline.lock") {}
};

struct SlotContent {
    std::string text; // "error" when empty
    uint32_t writer;  // 0 when none is recorded
    bool empty() const { return text == kEmptyCommandLine; }
};

// The whole file, up to kMaxSlotBytes; nothing when it cannot be opened.
std::optional<std::string> readFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, kMaxSlotBytes - bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    ::close(fd);
    return bytes;
}

// The slot's file holds the writer's token on the first line and the text after it, in UTF-8.
SlotContent readSlot(const std::string &folder)
{
    const std::optional<std::string> bytes = readFile(slotPath(folder));
    if (!bytes)
        return {kEmptyCommandLine, 0};
    const size_t lineEnd = bytes->find('\n');
    // Without a token line the text was left by hand: no writer waits for it.
    uint32_t writer = 0;
    if (lineEnd != std::string::npos) {
        const char *end = bytes->data() + lineEnd;
        const auto [stop, error] = std::from_chars(bytes->data(), end, writer);
        if (error != std::errc() || stop != end)
            writer = 0;
    }
    std::string text = lineEnd == std::string::npos ? *bytes : bytes->substr(lineEnd + 1);
    // An empty text reads as missing, as an empty setting does.
    return {text.empty() ? std::string(kEmptyCommandLine) : std::move(text), writer};
}

// Written whole beside and renamed over, so a reader never sees half a text. Callers hold the
// slot lock. False when the text did not reach the slot.
bool writeSlot(const std::string &folder, std::string_view text, uint32_t writer)
{
    const std::string path = slotPath(folder);
    const std::string fresh = path + ".new";
    const int fd = openMakingFolders(fresh, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    std::string bytes = writer ? std::to_string(writer) : std::string();
    bytes.push_back('\n');
    bytes.append(text);
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    return ::close(fd) == 0 && written && ::rename(fresh.c_str(), path.c_str()) == 0;
}

void clearSlot(const std::string &folder)
{
    writeSlot(folder, {}, 0);
}

void signalTaken(const std::string &folder, uint32_t token)
{
    // Fails (ENXIO) when the writer no longer waits: then nobody needs the signal.
    const int fd = ::open(takenPath(folder, token).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    const char taken = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &taken, 1);
    ::close(fd);
}

// True while the writer with that token still holds its token file, that is, still waits.
bool writerWaits(const std::string &folder, uint32_t token)
{
    if (token == 0)
        return false;
    const std::string path = tokenPath(folder, token);
    // Read-only: closing it must not look like the end of its writer to a watching sender.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held) { // left by a writer that was killed
        ::unlink(path.c_str());
        ::unlink(takenPath(folder, token).c_str());
    }
    ::close(fd);
    return held;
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

int msSince(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

} // namespace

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
        if (::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode) || S_ISDIR(status.st_mode)
            || now - status.st_mtime < kAbandonedAfterSeconds)
            continue;
        bool abandoned = false;
        if (name.ends_with(".lock")) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                ::close(fd);
            }
        } else if (name.ends_with(".lock.taken")) {
            abandoned = ::access(path.substr(0, path.size() - kTakenSuffix.size()).c_str(), F_OK) != 0;
        }
        if (abandoned && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

CommandLineWriter::~CommandLineWriter()
{
    releaseToken();
}

bool CommandLineWriter::holdToken()
{
    if (m_tokenFd >= 0)
        return true;
    m_folder = lockFolderPath();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const uint32_t token = randomToken();
        const std::string path = tokenPath(m_folder, token);
        const int fd = openMakingFolders(path, O_RDWR | O_CREAT | O_EXCL);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::flock(fd, LOCK_EX) != 0) {
            ::unlink(path.c_str());
            ::close(fd);
            return false;
        }
        // Opened for reading without waiting for a writer; a receiver's byte wakes the wait.
        const std::string taken = takenPath(m_folder, token);
        const int takenFd = ::mkfifo(taken.c_str(), 0600) == 0
            ? ::open(taken.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        m_token = token;
        m_tokenFd = fd;
        m_takenFd = takenFd;
        m_tokenPath = path;
        return true;
    }
    return false;
}

void CommandLineWriter::releaseToken()
{
    if (m_tokenFd < 0)
        return;
    ::unlink((m_tokenPath + std::string(kTakenSuffix)).c_str());
    ::unlink(m_tokenPath.c_str());
    if (m_takenFd >= 0)
        ::close(m_takenFd);
    ::close(m_tokenFd);
    m_tokenFd = -1;
    m_takenFd = -1;
}

bool CommandLineWriter::put(std::string_view text, int timeoutMs)
{
    if (!holdToken())
        return false;
    const Clock::time_point start = Clock::now();
    // Set up only when the slot is taken (closing a watch costs a kernel grace period); the
    // slot is looked at once more after that, so no change is missed.
    std::optional<FolderWatch> watch;
    for (;;) {
        {
            SlotLock lock(m_folder);
            const SlotContent slot = readSlot(m_folder);
            if (slot.empty() || !writerWaits(m_folder, slot.writer)) {
                // A text that could not be written must not be announced: the caller then
                // shows the request itself.
                if (writeSlot(m_folder, text, m_token))
                    return true;
                m_token = 0;
                releaseToken();
                return false;
            }
        }
        const int left = timeoutMs - msSince(start);
        if (left <= 0) {
            m_token = 0;
            releaseToken();
            return false;
        }
        if (!watch) {
            // A change of the slot, or the end of the writer that holds it (its token file
            // closed by the kernel, or removed).
            watch.emplace();
            watch->watch(m_folder, kSlotName, FolderWatch::Name::Exact);
            watch->watch(m_folder, kTokenPrefix, FolderWatch::Name::Prefix);
            continue;
        }
        watch->wait(std::min(left, kWaitSliceMs));
    }
}

bool CommandLineWriter::waitUntilTaken(int timeoutMs)
{
    if (m_token == 0)
        return false;
    const Clock::time_point start = Clock::now();
    for (;;) {
        {
            SlotLock lock(m_folder);
            const SlotContent slot = readSlot(m_folder);
            if (slot.empty() || slot.writer != m_token)
                return true;
            if (msSince(start) >= timeoutMs) {
                clearSlot(m_folder);
                return false;
            }
        }
        // The receiver's signal ends the wait; without the FIFO the slot is looked at often.
        const int sliceMs = std::clamp(timeoutMs - msSince(start), 1, kWaitSliceMs);
        if (m_takenFd >= 0) {
            pollfd taken{m_takenFd, POLLIN, 0};
            if (::poll(&taken, 1, sliceMs) > 0) {
                char drained[16];
                bool signalled = false;
                while (::read(m_takenFd, drained, sizeof drained) > 0)
                    signalled = true;
                // A writer that came and went without a word leaves the FIFO readable for good.
                if (!signalled)
                    sleepMs(std::min(sliceMs, 5));
            }
        } else {
            sleepMs(std::min(sliceMs, 5));
        }
    }
}

int handOverWaitMs()
{
    const char *value = std::getenv("MAILWICK_HANDOVER_WAIT_MS");
    if (!value || !*value)
        return kDefaultWaitMs;
    const std::string_view text(value);
    int ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    return error == std::errc() && end == text.data() + text.size() && ms >= 0 ? ms : kDefaultWaitMs;
}

std::optional<std::string> takeCommandLineFor(uint32_t token)
{
    const std::string folder = lockFolderPath();
    SlotLock lock(folder);
    SlotContent slot = readSlot(folder);
    if (token == 0 || slot.empty() || slot.writer != token)
        return std::nullopt;
    clearSlot(folder);
    signalTaken(folder, token);
    return std::move(slot.text);
}

std::string commandLineSlotPath()
{
    return slotPath(lockFolderPath());
}

std::string readCommandLine()
{
    const std::string folder = lockFolderPath();
    SlotLock lock(folder);
    return readSlot(folder).text;
}

std::string takeCommandLine()
{
    const std::string folder = lockFolderPath();
    SlotLock lock(folder);
    const SlotContent slot = readSlot(folder);
    if (!slot.empty()) {
        clearSlot(folder);
        if (slot.writer)
            signalTaken(folder, slot.writer);
    }
    return slot.text;
}

} // namespace mailwick
