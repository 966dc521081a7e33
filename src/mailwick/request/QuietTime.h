#pragma once

// A quiet time: while it lasts no notification window opens; each message is kept for the
// report exactly as a hidden one would be, and its end brings one summary. It lives in the
// settings, so it outlasts the process that started it and every process sees it.

#include "Request.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace mailwick {

struct QuietTime {
    bool set = false;
    qint64 since = 0; // seconds since 1970
    qint64 until = 0; // 0: until resumed
};

QuietTime readQuietTime();
// Whether a message arriving at now is kept without a window.
bool quietAt(const QuietTime &quiet, qint64 now);
// A quiet time that has run out by itself and still owes its summary.
bool quietTimeRanOut(const QuietTime &quiet, qint64 now);

// Starts a quiet time at now, for minutes (none or 0: until resumed); one already running
// keeps its start, so its summary counts from there.
void startQuietTime(qint64 now, std::optional<qint64> minutes);
// Ends the quiet time; its start, when there was one.
std::optional<qint64> endQuietTime();

// A request without a message file, as the text of a message of its own: its header lines,
// an empty line and the message text.
QByteArray keptRequestText(const RequestFields &fields);

// How many kept messages arrived at or after since.
int messagesArrivedSince(qint64 since);
// "1 message arrived while quiet." and so on.
QString quietSummaryText(int count);

} // namespace mailwick
