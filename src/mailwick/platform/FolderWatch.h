#pragma once

// Waiting for another process to change a file, without polling: inotify on the file's folder.
// The watch is set up before the caller looks at the file, so a change made between the look
// and the wait still ends the wait.

#include <string>
#include <string_view>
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

// Sleeps for ms milliseconds (an interrupted sleep goes on).
void sleepMs(int ms);

} // namespace mailwick
