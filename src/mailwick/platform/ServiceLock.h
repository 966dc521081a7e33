#pragma once

// The lock that the resident service ("mailwick -Schedule") holds while it serves, and whether
// some process holds it now. Plain C++.

#include <string>

namespace mailwick {

std::string serviceLockPath();

// True while a process (this one too) holds the service's lock. Asked with a shared lock held
// for a moment, which a service starting meanwhile waits out.
bool residentServiceRuns();

} // namespace mailwick
