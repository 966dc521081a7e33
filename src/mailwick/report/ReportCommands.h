#pragma once

// The report's rules that need no window: what each key does, and how wide the columns are.
// reportF carries them out.

#include "WindowSteps.h"

#include <Qt>

#include <array>
#include <optional>

namespace mailwick {

enum class ReportCommand {
    StretchVertically, StretchHorizontally, About, // F6, F7, F1
    Restore, Minimize, Maximize,                   // Shift+F9, F11, F12
    Close,                                         // Ctrl+W
    Sort,                                          // Ctrl+1..6: a click on that column's header
    Step,                                          // Alt+arrows: move, Shift grows, Ctrl shrinks
    SelectRow,                                     // Home, End, Up, Down
    ReNotify, OpenMessages, Dismiss, Synchronize, SelectAll,
};

enum class RowTarget { First, Last, Previous, Next };

struct ReportKey {
    ReportCommand command;
    // Sort: the column number from 1; Step: a WindowStep; SelectRow: a RowTarget.
    int argument = 0;
    bool operator==(const ReportKey &) const = default;
};

// What a key with these modifiers (Shift, Ctrl and Alt count; others are ignored) does in the
// report; nothing when the window leaves it to the list (Shift+Up extends the selection
// there). The keys that act on rows answer only while the list holds a row.
std::optional<ReportKey> reportKey(int key, Qt::KeyboardModifiers modifiers, bool listHasRows);

// The row a selection key lands on, from the current row (-1: none) in a list of count rows;
// -1 for an empty list.
int targetRow(RowTarget target, int current, int count);

// Widths, in pixels.

// What a column needs to show its caption and its cells whole.
struct ColumnNeed {
    int header = 0;
    int content = 0;
};

// The six widths when the window opens. A stored width (above 0) is kept as it is. A column
// without one fits what it shows, the times and the alarm whole; a sender or the recipients
// take at most a quarter of what the times and the alarm leave, so that one long address
// cannot crowd out the subject; the subject takes the rest of the room, so nothing is left
// blank at the right, and at least a third of it. No column is narrower than its caption.
std::array<int, 6> openingWidths(const std::array<int, 6> &stored, const std::array<ColumnNeed, 6> &needs,
                                 int room);

// The room the list needs so that the opening widths fit it and leave the subject the widest column, from
// room up to at most maximum; then, up to comfortable, so that the longest subject shows whole.
// Room itself when it does already.
int roomForSubject(const std::array<int, 6> &stored, const std::array<ColumnNeed, 6> &needs, int room,
                   int maximum, int comfortable);

// The widths the list shows in room pixels for the widths wanted (as the user or the opening
// made them). The subject is as wide as wanted, or as the room the other columns leave when
// that is less, but keeps at least a third of the room unless it is wanted narrower; the other
// columns then give way, the addresses first, then the times and the alarm, each in proportion
// to its width. None is below minimum.
std::array<int, 6> shownWidths(const std::array<int, 6> &wanted, int room, int minimum);

} // namespace mailwick
