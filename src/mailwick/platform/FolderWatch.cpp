/*
 * Waits for another process to change a file: the constructor opens one inotify descriptor,
 * watch() adds a watch per folder, and wait() polls it until readMatch sees an event for a watched
 * name or time runs out. Without complete watches, wait only sleeps briefly.
 */
#include "FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace mailwick {

namespace {

// Where a folder cannot be watched, a change is looked for this often.
constexpr int kPollMs = 5;

} // namespace

void sleepMs(int ms)
{
    // With ms 1500, left is {1, 500000000}; nanosleep writes the remainder back into left, so an
    // interrupted sleep resumes for only what is left.
    timespec left{ms / 1000, long(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

FolderWatch::FolderWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderWatch::watch(const std::string &folder, std::string_view name, Name match)
{
    const int descriptor = m_fd < 0 ? -1
        : ::inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE);
    if (descriptor < 0) {
        // One failed watch marks the whole set incomplete, so wait falls back to short sleeps.
        m_complete = false;
        return false;
    }
    m_watched.push_back({descriptor, std::string(name), match});
    return true;
}

// Reads the queued events; true when one of them is about a watched file.
bool FolderWatch::readMatch()
{
    bool matched = false;
    const bool read = readInotifyEvents(m_fd, [&](const inotify_event &event) {
        if (event.mask & IN_Q_OVERFLOW) {
            matched = true; // events were lost: one of them may have been ours
            return;
        }
        const std::string_view name(event.len ? event.name : "");
        matched = matched || std::any_of(m_watched.begin(), m_watched.end(), [&](const Watched &w) {
            return w.descriptor == event.wd
                && (w.match == Name::Exact ? name == w.name : name.starts_with(w.name));
        });
    });
    // A failed read also counts as a match, so wait returns instead of missing a change.
    return matched || !read;
}

void FolderWatch::wait(int ms)
{
    if (ms <= 0)
        return;
    if (m_fd < 0 || !m_complete || m_watched.empty()) {
        sleepMs(std::min(ms, kPollMs));
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    // Rounding up keeps a fraction of a millisecond left from ending the wait before a last poll.
    for (auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count(); left > 0;
         left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count()) {
        if (readMatch())
            return;
        pollfd ready{m_fd, POLLIN, 0};
        // Only a poll error other than an interrupt ends the wait early; otherwise the loop reads
        // the events again.
        if (::poll(&ready, 1, int(left)) < 0 && errno != EINTR)
            return;
    }
}

} // namespace mailwick
