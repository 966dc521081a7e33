#pragma once

// A quiet time: while it lasts no notification window opens; each message is kept for the
// report exactly as a hidden one would be, and its end brings one summary. It lives in the
// settings, so it outlasts the process that started it and every process sees it.

#include "Request.h"
#include "settings/QuietState.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace mailwick {

// A request without a message file, as the text of a message of its own: its header lines,
// an empty line and the message text.
QByteArray keptRequestText(const RequestFields &fields);

// How many kept messages arrived at or after since.
int messagesArrivedSince(qint64 since);
// What a quiet time that ended brought: the messages kept since its start and the reminders
// that came due.
struct QuietEnding {
    int count = 0;
    int reminders = 0;
};
// Ends the quiet time and counts what it brought; nothing when none was set.
std::optional<QuietEnding> endQuietTimeCounted();

// "1 message arrived while quiet." and so on; reminders that came due are added after a
// semicolon: "2 messages arrived while quiet; 1 reminder came due."
QString quietSummaryText(int count, int reminders = 0);

// Whether a request is kept without a window: a new message, or the reminder of a kept one.
enum class QuietKeeping { Show, Keep, KeepAndCountReminder };
QuietKeeping quietKeeping(const QuietTime &quiet, qint64 now, bool fullScreenQuiet,
                          RequestKind kind);

} // namespace mailwick
