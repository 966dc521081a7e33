#pragma once

// "Now" and the program's fixed waits: windows and checks that depend on the time ask here
// instead of the system, so tests set the time. A build with MAILWICK_TEST_HOOKS (the test
// build, never a release) takes them from the environment, so a test of whole processes need
// not sit through real minutes:
//   MAILWICK_TEST_CLOCK          an ISO date and time the process's clock starts at, then
//                                running on with the real time (e.g. 2026-03-01T10:00:05)
//   MAILWICK_TEST_SCAN_MS        the report's scan interval
//   MAILWICK_TEST_IDLE_TICK_MS   one tick of the bus service's idle countdown

#include <QDateTime>

#include <functional>

namespace mailwick {

using Clock = std::function<QDateTime()>;

// The machine's local time.
Clock systemClock();

// How often the report rescans the messages folder and checks the reminders: 59 seconds.
int reportScanMs();

// One tick of the bus service's idle countdown: a second.
int idleTickMs();

} // namespace mailwick
