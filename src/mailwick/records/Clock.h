#pragma once

// "Now": windows and checks that depend on the time ask a clock instead of the system, so
// tests set the time.

#include <QDateTime>

#include <functional>

namespace mailwick {

using Clock = std::function<QDateTime()>;

// The machine's local time.
Clock systemClock();

} // namespace mailwick
