#pragma once

// The state of a quiet time as the settings keep it: its start, its end and the reminders that
// came due meanwhile. Kept here, below every window, so that the options window and the
// request object read and change the same state.

#include <QtGlobal>

#include <optional>

namespace mailwick {

struct QuietTime {
    bool set = false;
    qint64 since = 0; // seconds since 1970
    qint64 until = 0; // 0: until resumed
    int reminders = 0; // reminders that came due while quiet
};

QuietTime readQuietTime();
// Whether a message arriving at now is kept without a window.
bool quietAt(const QuietTime &quiet, qint64 now);
// A quiet time that has run out by itself and still owes its summary.
bool quietTimeRanOut(const QuietTime &quiet, qint64 now);

// Starts a quiet time at now, for minutes (none or 0: until resumed); one already running
// keeps its start and its reminders, so its summary counts from there.
void startQuietTime(qint64 now, std::optional<qint64> minutes);
// A quiet time that starts and ends at now (a full-screen window kept a message): the next
// request that is shown sums up what came meanwhile.
void startQuietMoment(qint64 now);
// Ends the quiet time; what it was, when there was one.
std::optional<QuietTime> endQuietTime();
// One more reminder came due while quiet; its summary says so.
void countQuietReminder();

} // namespace mailwick
