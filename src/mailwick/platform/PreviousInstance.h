#pragma once

#include <QString>

namespace mailwick {

// True exactly while another process of the program runs for this user. The first call takes
// a shared lock on a per-user lock file that this process then holds for its whole life.
bool anotherInstanceRuns();

// The lock file: in $XDG_RUNTIME_DIR, else in the data folder.
QString instanceLockPath();

} // namespace mailwick
