#pragma once

// Waiting for another process to change a file, without polling: inotify on the file's folder.
// The watch is set up before the caller looks at the file, so a change made between the look
// and the wait still ends the wait.

#include <cerrno>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace mailwick {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    enum class Name { Exact, Prefix };
    // Files in the folder with that name, or whose name starts with it: written and closed,
    // renamed into place or removed. False when the folder cannot be watched; wait then polls.
    bool watch(const std::string &folder, std::string_view name, Name match);

    // Returns at the first change to a watched file or after ms, whichever comes first. Every
    // change since the last wait counts, also one made before this call.
    void wait(int ms);

private:
    struct Watched {
        int descriptor;
        std::string name;
        Name match;
    };
    bool readMatch();

    int m_fd = -1;
    bool m_complete = true;
    std::vector<Watched> m_watched;
};

// Reads every event queued on a non-blocking inotify descriptor and hands each to take. False
// when reading failed otherwise than by finding the queue empty.
template<typename Take>
bool readInotifyEvents(int fd, Take &&take)
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 || errno == EAGAIN;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            take(*event);
        }
    }
}

// Sleeps for ms milliseconds (an interrupted sleep goes on).
void sleepMs(int ms);

} // namespace mailwick
