#pragma once

// A notification from a mail filter running outside the desktop session, and the plain
// refusal of other starts without a display.

#include "CommandLine.h"

namespace mailwick {

// Without a reachable display: hands the notification to the session's service over the
// user's session bus and returns at once (0), or explains on standard error why it cannot
// (non-zero). The message file is left where it is for the service to take over; without a
// bus it is taken over at once as a kept message, so the report lists it later.
int notifyThroughSession(const NotificationSwitches &switches);

// Whether windows can be shown: the X display answers (or another platform was chosen).
bool displayUsable();

} // namespace mailwick
