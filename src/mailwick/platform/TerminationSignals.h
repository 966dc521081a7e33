#pragma once

// SIGTERM and SIGHUP (a logout, a plain kill) taken into the event loop, so that a process
// ends as after its own Quit: the work in hand done first, nothing cut off in the middle.

#include <functional>

namespace mailwick {

// Calls end from the event loop when SIGTERM or SIGHUP comes; once per process.
void onTerminationSignal(std::function<void()> end);

} // namespace mailwick
