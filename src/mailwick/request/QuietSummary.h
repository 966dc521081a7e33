#pragma once

class QWidget;

namespace mailwick {

// The one notification at the end of a quiet time: how many messages arrived meanwhile and
// reminders came due, and the report a click away. Shown on top without taking the focus;
// closes on either button.
QWidget *showQuietSummary(int count, int reminders = 0);

// Ends the quiet time as -Resume does, with its summary when it brought something.
struct Resumed {
    bool written = true;        // false: the settings could not be written; the quiet time goes on
    QWidget *summary = nullptr; // none when there was no quiet time or it brought nothing
};
[[nodiscard]] Resumed resumeFromQuiet();

} // namespace mailwick
