#pragma once

// The file in which the program's processes note where their notifications stand on one
// display, so that a dialog of one process is spread beside those of another. Held under an
// exclusive flock while one process reads, places and writes; its lines are read and written
// by the caller (notify/PlacementRecord.h). Plain C++.

#include <string>
#include <sys/types.h>

namespace mailwick {

class PlacementRecordFile {
public:
    // Opens and locks the display's record, waiting at most waitMs. Never follows a link or
    // waits on a FIFO: anything but a regular file at the path is renamed aside (with a line
    // on standard error) and a fresh file made in its place.
    explicit PlacementRecordFile(int waitMs = 2000);
    explicit PlacementRecordFile(const std::string &path, int waitMs = 2000);
    ~PlacementRecordFile();
    PlacementRecordFile(const PlacementRecordFile &) = delete;
    PlacementRecordFile &operator=(const PlacementRecordFile &) = delete;

    bool held() const { return m_fd >= 0; }
    // The whole record; empty when not held. Stops at a quarter of a megabyte: a record of
    // real dialogs is a few hundred bytes.
    std::string read() const;
    // Replaces the whole record; false when not held or the write failed.
    bool write(const std::string &text) const;

private:
    int m_fd = -1;
};

// "mailwick-places-<display>" beside the program's other locks; the display's name is kept to
// letters, digits, '.', '-' and '_', and ":0.0" names the same record as ":0".
std::string placementRecordPath();

// Whether a process of that id lives (it may be another user's: then it counts as living).
bool processAlive(pid_t pid);

} // namespace mailwick
