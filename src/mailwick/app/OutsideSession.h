#pragma once

// A notification from a mail filter running outside the desktop session, and the plain
// refusal of other starts without a display.

#include "CommandLine.h"

namespace mailwick {

// Without a reachable display: hands the notification to the session's service over the
// user's session bus and returns at once (0), or explains on standard error why it cannot
// (2: no bus, 3: the bus or the service did not answer, each within a few seconds). The message
// file is left where it is for the service to take over; when the request never reached the
// bus, it is kept at once (its file taken over, or its fields as a message of their own), so
// the report lists it later, and standard error says where it is. A request that was sent but
// not confirmed is the service's: it is not kept a second time.
int notifyThroughSession(const NotificationSwitches &switches);

// Whether windows can be shown: the X display answers (or another platform was chosen).
bool displayUsable();

} // namespace mailwick
