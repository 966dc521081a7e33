#pragma once

// A request kept for the report without a window, as Hide keeps one: while quiet, and when
// there is neither a display nor a session to show it.

#include "Request.h"

#include <QString>

namespace mailwick {

// Its message file moves into the messages folder (withFile: false for a request whose file
// is not its own); a request without one keeps its fields as a message of its own. The kept
// message's path, or empty when it could not be kept.
QString keepRequest(const RequestFields &fields, bool withFile = true);

} // namespace mailwick
