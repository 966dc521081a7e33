#pragma once

// The instance lock: whether another process of the program runs for this user. Plain C++:
// the light start asks before it loads anything else.

#include <string>

namespace mailwick {

// True exactly while another process of the program runs for this user. The first call takes
// a shared lock on a per-user lock file that this process then holds for its whole life.
bool anotherInstanceRuns();

// The folder of the instance lock and the hand-over files: $XDG_RUNTIME_DIR when it is a
// folder, else the data folder. Not created here.
std::string lockFolderPath();

// The lock file: "mailwick.lock" in that folder.
std::string instanceLockPath();

} // namespace mailwick
