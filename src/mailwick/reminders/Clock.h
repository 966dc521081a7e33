#pragma once

// "Now" for the reminders: windows and checks ask a clock instead of the system, so tests set
// the time.

#include <QDateTime>

#include <functional>

namespace mailwick {

using Clock = std::function<QDateTime()>;

// The machine's local time.
Clock systemClock();

} // namespace mailwick
