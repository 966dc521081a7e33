#pragma once

// A quiet time: while it lasts no notification window opens; each message is kept for the
// report exactly as a hidden one would be, and its end brings one summary. It lives in the
// settings, so it outlasts the process that started it and every process sees it.

#include "Request.h"
#include "settings/QuietState.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace mailwick {

// A request without a message file, as the text of a message of its own: its header lines,
// an empty line and the message text.
QByteArray keptRequestText(const RequestFields &fields);

// "1 message arrived while quiet." and so on; reminders that came due are added after a
// semicolon: "2 messages arrived while quiet; 1 reminder came due."
QString quietSummaryText(int count, int reminders = 0);
// What ending a quiet time that brought nothing says, on the terminal only.
QString quietNothingText();

// Whether a request is kept without a window: a new message, or the reminder of a kept one.
enum class QuietKeeping { Show, Keep, KeepAndCountReminder };
QuietKeeping quietKeeping(const QuietTime &quiet, qint64 now, bool fullScreenQuiet,
                          RequestKind kind);

struct QuietRequest {
    qint64 now = 0;
    RequestKind kind = RequestKind::Message;
    QString messagePath;    // a reminder's message
    qint64 reminderDue = 0; // the minute a reminder came due; 0: now's
};
struct QuietOutcome {
    bool kept = false; // no window: the message was kept, or the reminder counted
    // A quiet time that had run out, ended here: its summary is this process's to show.
    std::optional<QuietTime> ranOut;
};
// What the quiet time does with one request, in one step under the settings write turn: it is
// decided quiet (or kept for a full screen, which fullScreen tells), kept (keep: false when it
// could not be) and counted into the quiet time it was kept in, so that an end of it meanwhile
// cannot miss or double it. A request not kept, past a quiet time that ran out, ends that.
QuietOutcome keepIfQuiet(const QuietRequest &request, const std::function<bool()> &fullScreen,
                         const std::function<bool()> &keep);

} // namespace mailwick
