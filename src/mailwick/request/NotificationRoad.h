#pragma once

// The one road from a request to its window: gathered, kept while quiet, or shown by the
// dialog that suits it, with everything the dialog shows read here, once, before it is made.

#include "Request.h"
#include "records/Clock.h"
#include "records/CloseReason.h"

#include <functional>

class QWidget;

namespace mailwick {

// Opens the request's window and returns it, without waiting; null when a quiet time kept it.
// onClosed runs when the window has gone (at once, from the loop, for a kept request). The
// clock says whether a quiet time holds the request, and the dialog's arrival time. onHeld
// runs once the request is safe with this process: its message file taken over into the
// messages folder (which a dialog does once it is on the screen), or the request kept.
QWidget *openNotification(Request request, std::function<void()> onClosed = {},
                          const Clock &clock = systemClock(), std::function<void()> onHeld = {});

// The same, returning once the window has closed. Events keep flowing while it waits, so
// further requests open further windows inside the wait.
void openNotificationAndWait(Request request);

// The message file kept and counted as a quiet time keeps a request, when one holds now;
// false, with nothing done, when none does (the caller then decides on a window itself).
bool keptWhileQuiet(const Request &request, const Clock &clock = systemClock());

// Whether a quiet time (or a full-screen window, where that keeps messages) holds now.
bool quietNow(const Clock &clock = systemClock());

// Ends a notification window for that reason (CloseReason.h says what it does to the file).
void finishNotification(QWidget *window, CloseReason reason);

// Steps before any window: hand-over text, message text, the message file path without the
// trailing blanks of its last part.
Request gatherRequest(Request request);

} // namespace mailwick
