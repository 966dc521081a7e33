#pragma once

class QWidget;

namespace mailwick {

// The one notification at the end of a quiet time: how many messages arrived meanwhile and
// reminders came due, and the report a click away. Shown on top without taking the focus;
// closes on either button.
QWidget *showQuietSummary(int count, int reminders = 0);

// Ends the quiet time as -Resume does, with its summary; null when there was none.
QWidget *resumeFromQuiet();

} // namespace mailwick
