#include "CommandLineSlot.h"

#include "FileLock.h"
#include "FolderWatch.h"
#include "HandOverTokens.h"
#include "PreviousInstance.h"
#include "records/FolderPaths.h"
#include "records/WholeWrite.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

using namespace handover;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultWaitMs = 3000;
// See the header: the longest any process waits for the slot's lock.
constexpr int kSlotLockWaitMs = 2000;
// A wait for a change is cut into slices this long, so a change the watch cannot see (a
// folder on a network file system) is still found in time.
constexpr int kWaitSliceMs = 100;
constexpr std::string_view kSlotName = "mailwick-commandline";
// A whole command line is far below this; a larger file is read only this far.
constexpr size_t kMaxSlotBytes = 64 << 20;

std::string slotPath(const std::string &folder)
{
    return folder + '/' + std::string(kSlotName);
}

std::string slotLockPath(const std::string &folder)
{
    return folder + "/mailwick-commandline.lock";
}

struct SlotContent {
    std::string text;    // "error" when empty
    uint32_t writer;     // 0 when none is recorded
    bool present = true; // false when the slot's file is not there, nor maybe its folder
    bool empty() const { return text == kEmptyCommandLine; }
};

const char *kindOfFile(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Moves what stands at one of the slot's paths out of the way and says so: a FIFO there would
// block every reader, a folder every write.
void setAside(const std::string &path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return;
    const char *kind = kindOfFile(status.st_mode);
    const std::string stem = path + ".set-aside-" + std::to_string(::time(nullptr)) + '-'
        + std::to_string(::getpid());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string aside = attempt ? stem + '-' + std::to_string(attempt) : stem;
        struct stat taken;
        if (::lstat(aside.c_str(), &taken) == 0)
            continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            std::fprintf(stderr, "mailwick: %s was %s, not the hand-over slot's file; moved it to %s\n",
                         path.c_str(), kind, aside.c_str());
            return;
        }
        break;
    }
    std::fprintf(stderr, "mailwick: %s is %s, not the hand-over slot's file, and cannot be moved: %s\n",
                 path.c_str(), kind, std::strerror(errno));
}

// An exclusive lock beside the instance lock, held for one read-modify-write of the slot. Its
// wait is bounded: whoever finds it held too long goes on as if the slot could not be reached.
class SlotLock {
public:
    explicit SlotLock(const std::string &folder)
    {
        const std::string path = slotLockPath(folder);
        m_lock.emplace(path, kSlotLockWaitMs);
        // The lock file is not opened through a link, nor can a folder be: such a thing in its
        // place is set aside once, or no hand-over would ever pass again.
        struct stat status;
        if (!m_lock->held() && !m_lock->timedOut() && ::lstat(path.c_str(), &status) == 0
            && !S_ISREG(status.st_mode)) {
            setAside(path);
            m_lock.reset();
            m_lock.emplace(path, kSlotLockWaitMs);
        }
        if (m_lock->timedOut())
            std::fprintf(stderr, "mailwick: %s stayed locked by another process for %d s; the hand-over "
                                 "slot is left alone\n",
                         path.c_str(), kSlotLockWaitMs / 1000);
    }

    bool held() const { return m_lock->held(); }

private:
    std::optional<FileLock> m_lock;
};

// The slot's file opened for reading, or -1: never through a link, never waiting on a FIFO.
// Anything but a regular file is set aside, so the next write takes its place.
int openSlotFile(const std::string &path, bool &present)
{
    present = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        return fd;
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    if (error == ENOENT || error == ENOTDIR)
        present = false;
    else if (fd >= 0 || error == ELOOP || error == ENXIO)
        setAside(path);
    return -1;
}

// The whole slot file, up to kMaxSlotBytes; nothing when there is no readable slot file.
std::optional<std::string> readFile(const std::string &path, bool &present)
{
    const int fd = openSlotFile(path, present);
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
    bool present = true;
    const std::optional<std::string> bytes = readFile(slotPath(folder), present);
    if (!bytes)
        return {kEmptyCommandLine, 0, present};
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
// slot lock. False when the text did not reach the slot. The folder is not made again: a slot
// whose folder was removed is gone, and the writer must learn it.
bool writeSlot(const std::string &folder, std::string_view text, uint32_t writer)
{
    const std::string path = slotPath(folder);
    const std::string fresh = path + ".new";
    // Whatever a killed writer (or anyone) left there, a FIFO included, is not opened.
    ::unlink(fresh.c_str());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
    const int fd = ::open(takenPath(folder, token).c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
        const char taken = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &taken, 1);
    }
    ::close(fd);
}

// True while the writer with that token still waits; the files of one that was killed go.
bool writerWaits(const std::string &folder, uint32_t token)
{
    if (token == 0)
        return false;
    const std::string path = tokenPath(folder, token);
    const TokenState state = tokenState(path);
    if (state == TokenState::Abandoned) {
        ::unlink(path.c_str());
        ::unlink(takenPath(folder, token).c_str());
    }
    return state == TokenState::Held;
}

int msSince(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

} // namespace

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
        // Only a sweep's look can hold a new file's lock, and only for a moment: another token
        // then, rather than a wait.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::unlink(path.c_str());
            ::close(fd);
            if (busy)
                continue;
            return false;
        }
        // Opened for reading without waiting for a writer; a receiver's byte wakes the wait. A
        // file of this name was left by an earlier writer with the same token.
        const std::string taken = takenPath(m_folder, token);
        ::unlink(taken.c_str());
        int takenFd = ::mkfifo(taken.c_str(), 0600) == 0
            ? ::open(taken.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC) : -1;
        struct stat status;
        if (takenFd >= 0 && (::fstat(takenFd, &status) != 0 || !S_ISFIFO(status.st_mode))) {
            ::close(takenFd);
            takenFd = -1;
        }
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
            if (!lock.held()) {
                m_token = 0;
                releaseToken();
                return false;
            }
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

bool CommandLineWriter::drainTaken()
{
    char drained[16];
    bool read = false;
    for (;;) {
        const ssize_t got = ::read(m_takenFd, drained, sizeof drained);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return read;
        read = true;
        m_taken = true;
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
            // A receiver empties the slot and signals under this lock: once it is held, a
            // signal that has not come will not come for this text.
            if (m_takenFd >= 0)
                drainTaken();
            if (m_taken)
                return true;
            // The slot cannot be looked at (its folder removed, the lock held for good). Once
            // this writer lets its token go, the text is stale and no receiver takes it.
            if (!lock.held())
                return false;
            const SlotContent slot = readSlot(m_folder);
            if (slot.empty() || slot.writer != m_token) {
                // Gone without a receiver's word: removed with its folder, or emptied by a
                // receiver that died before it signalled. Only without the FIFO does a slot
                // that still stands and holds no text of this writer's count as taken.
                return m_takenFd < 0 && slot.present;
            }
            if (msSince(start) >= timeoutMs) {
                clearSlot(m_folder);
                return false;
            }
        }
        // The receiver's signal ends the wait; without the FIFO the slot is looked at often.
        const int sliceMs = std::clamp(timeoutMs - msSince(start), 1, kWaitSliceMs);
        if (m_takenFd >= 0) {
            pollfd taken{m_takenFd, POLLIN, 0};
            // A writer that came and went without a word leaves the FIFO readable for good.
            if (::poll(&taken, 1, sliceMs) > 0 && !drainTaken())
                sleepMs(std::min(sliceMs, 5));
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
    if (token == 0 || !lock.held())
        return std::nullopt;
    SlotContent slot = readSlot(folder);
    // A text whose writer no longer waits was taken back, or its writer was killed: the writer
    // has shown it itself, or its mail filter was told it failed.
    if (slot.empty() || slot.writer != token || !writerWaits(folder, token))
        return std::nullopt;
    clearSlot(folder);
    signalTaken(folder, token);
    return std::move(slot.text);
}

std::string commandLineSlotPath()
{
    return slotPath(lockFolderPath());
}

std::string commandLineSlotLockPath()
{
    return slotLockPath(lockFolderPath());
}

std::string readCommandLine()
{
    const std::string folder = lockFolderPath();
    SlotLock lock(folder);
    return lock.held() ? readSlot(folder).text : std::string(kEmptyCommandLine);
}

std::string takeCommandLine()
{
    const std::string folder = lockFolderPath();
    SlotLock lock(folder);
    if (!lock.held())
        return kEmptyCommandLine;
    const SlotContent slot = readSlot(folder);
    if (!slot.empty()) {
        clearSlot(folder);
        if (slot.writer)
            signalTaken(folder, slot.writer);
    }
    return slot.text;
}

} // namespace mailwick
