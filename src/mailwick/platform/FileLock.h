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
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The lock through which the program's processes take turns to write the settings file,
// beside the instance lock.
std::string settingsWriteLockPath();

} // namespace mailwick
