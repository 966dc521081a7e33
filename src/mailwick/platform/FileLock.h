#pragma once

// An exclusive lock on a file (flock), waited for and held while the object lives. Waiters
// sleep in the kernel and the next one wakes the moment the lock is let go.

#include <string>

namespace mailwick {

class FileLock {
public:
    // Waits for the lock; creates the file and its folder when missing. Holds nothing when
    // the file cannot be opened.
    explicit FileLock(const std::string &path);
    // Waits at most waitMs, for a lock that a stuck or hostile process may hold for good. Does
    // not make the file's folder (one removed meanwhile stays removed), and opens the file
    // without following a link or waiting on a FIFO.
    FileLock(const std::string &path, int waitMs);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool held() const { return m_fd >= 0; }
    // The bounded wait ran out with the lock held by another.
    bool timedOut() const { return m_timedOut; }

private:
    int m_fd = -1;
    bool m_timedOut = false;
};

// Takes an exclusive flock on the open file within waitMs; false when it is held by another
// all that time (timedOut then true) or cannot be taken.
bool lockWithin(int fd, int waitMs, bool *timedOut = nullptr);

// The lock through which the program's processes take turns to write the settings file,
// beside the program's other locks.
std::string settingsWriteLockPath();

} // namespace mailwick
