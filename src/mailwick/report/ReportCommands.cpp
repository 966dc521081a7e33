/*
 * Maps key presses to report commands through a table built once, picks the row a list key moves
 * to, and works out column widths. reportKey returns the action of the first binding whose key and
 * modifiers match. openingWidths sizes the times and alarm columns, caps the addresses and gives
 * the subject what is left. roomForSubject widens the room in steps of 4 until those widths put
 * every column in and the subject is the widest. shownWidths then fits wanted widths into a room
 * by cutting the address columns first and the times and alarm after.
 */
#include "ReportCommands.h"

#include "ReportModel.h"

#include <algorithm>
#include <vector>

namespace mailwick {

namespace {

struct Binding {
    int key;
    Qt::KeyboardModifiers modifiers;
    // needsRows bindings act only while the list has rows. Otherwise the key matches nothing.
    bool needsRows;
    ReportKey action;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

std::vector<Binding> makeBindings()
{
    using C = ReportCommand;
    // Up and Down appear both bare and with Alt. They never clash, because modifiers must match
    // exactly.
    std::vector<Binding> table = {
        // The window's keys, with or without rows.
        {Qt::Key_F6, kNone, false, {C::StretchVertically}},
        {Qt::Key_F7, kNone, false, {C::StretchHorizontally}},
        {Qt::Key_F1, kNone, false, {C::About}},
        {Qt::Key_F9, kShift, false, {C::Restore}},
        {Qt::Key_F11, kShift, false, {C::Minimize}},
        {Qt::Key_F12, kShift, false, {C::Maximize}},
        {Qt::Key_W, kCtrl, false, {C::Close}},
        // The list's keys.
        {Qt::Key_Home, kNone, true, {C::SelectRow, int(RowTarget::First)}},
        {Qt::Key_End, kNone, true, {C::SelectRow, int(RowTarget::Last)}},
        {Qt::Key_Up, kNone, true, {C::SelectRow, int(RowTarget::Previous)}},
        {Qt::Key_Down, kNone, true, {C::SelectRow, int(RowTarget::Next)}},
        {Qt::Key_Return, kNone, true, {C::ReNotify}},
        {Qt::Key_Enter, kNone, true, {C::ReNotify}},
        {Qt::Key_Return, kShift, true, {C::OpenMessages}},
        {Qt::Key_Enter, kShift, true, {C::OpenMessages}},
        {Qt::Key_Delete, kNone, true, {C::Dismiss}},
        {Qt::Key_D, kCtrl, true, {C::Dismiss}},
        {Qt::Key_A, kCtrl, true, {C::SelectAll}},
    };
    // The header takes no focus: Ctrl with a column's number does what a click on it does.
    for (int column = 1; column <= ReportModel::ColumnCount; ++column)
        table.push_back({Qt::Key_1 + column - 1, kCtrl, false, {C::Sort, column}});
    // F5 synchronizes with no modifier, Shift, Ctrl or both. With Alt it is not bound.
    for (const Qt::KeyboardModifiers m : {kNone, kShift, kCtrl, kShift | kCtrl})
        table.push_back({Qt::Key_F5, m, true, {C::Synchronize}});
    // Alt moves, Alt+Shift grows, Alt+Ctrl shrinks; Shift before Ctrl when both are held.
    const struct {
        int key;
        WindowStep move, grow, shrink;
    } arrows[] = {
        {Qt::Key_Left, WindowStep::MoveLeft, WindowStep::GrowWest, WindowStep::ShrinkEastWest},
        {Qt::Key_Right, WindowStep::MoveRight, WindowStep::GrowEast, WindowStep::ShrinkWestEast},
        {Qt::Key_Up, WindowStep::MoveUp, WindowStep::GrowNorth, WindowStep::ShrinkSouthNorth},
        {Qt::Key_Down, WindowStep::MoveDown, WindowStep::GrowSouth, WindowStep::ShrinkNorthSouth},
    };
    for (const auto &a : arrows) {
        table.push_back({a.key, kAlt, true, {C::Step, int(a.move)}});
        table.push_back({a.key, kAlt | kShift, true, {C::Step, int(a.grow)}});
        table.push_back({a.key, kAlt | kCtrl, true, {C::Step, int(a.shrink)}});
        // Alt+Shift+Ctrl grows, just as Alt+Shift does, since Shift is taken before Ctrl.
        table.push_back({a.key, kAlt | kShift | kCtrl, true, {C::Step, int(a.grow)}});
    }
    return table;
}

} // namespace

std::optional<ReportKey> reportKey(int key, Qt::KeyboardModifiers modifiers, bool listHasRows)
{
    // Built on first use. A function-local static is initialized once, even under threads.
    static const std::vector<Binding> bindings = makeBindings();
    // Modifiers other than Shift, Ctrl and Alt, such as the keypad flag, are dropped, so keypad
    // Enter matches like Enter.
    const Qt::KeyboardModifiers counted = modifiers & (kShift | kCtrl | kAlt);
    for (const Binding &b : bindings) {
        if (b.key == key && b.modifiers == counted && (listHasRows || !b.needsRows))
            return b.action;
    }
    return std::nullopt;
}

int targetRow(RowTarget target, int current, int count)
{
    // An empty list has no row to go to, so the result is -1.
    if (count <= 0)
        return -1;
    const int last = count - 1;
    switch (target) {
    case RowTarget::First: return 0;
    case RowTarget::Last: return last;
    // With no current row, Previous and Next go to row 0. With 5 rows and current 4, Next gives
    // clamp(5, 0, 4) = 4 and stays on the last row.
    case RowTarget::Previous: return current < 0 ? 0 : std::clamp(current - 1, 0, last);
    case RowTarget::Next: return current < 0 ? 0 : std::clamp(current + 1, 0, last);
    }
    return -1;
}

std::array<int, 6> openingWidths(const std::array<int, 6> &stored, const std::array<ColumnNeed, 6> &needs,
                                 int room)
{
    std::array<int, 6> widths{};
    const auto fitted = [&](int column) { return std::max(needs[size_t(column)].header, needs[size_t(column)].content); };
    int fixed = 0;
    for (const int column : {ReportModel::TimeColumn, ReportModel::SentColumn, ReportModel::AlarmColumn}) {
        // A stored width above 0 wins, and otherwise the larger of the header and content needs.
        widths[size_t(column)] = stored[size_t(column)] > 0 ? stored[size_t(column)] : fitted(column);
        fixed += widths[size_t(column)];
    }
    // Each address a quarter of what the times leave, and no more than lets the subject keep
    // a third of the room.
    const int addressLimit = std::max(0, std::min((room - fixed) / 4, (room * 2 / 3 - fixed) / 2));
    int others = fixed;
    for (const int column : {ReportModel::SenderColumn, ReportModel::RecipientsColumn}) {
        const ColumnNeed &need = needs[size_t(column)];
        widths[size_t(column)] = stored[size_t(column)] > 0
            ? stored[size_t(column)]
            : std::max(need.header, std::min(need.content, addressLimit));
        others += widths[size_t(column)];
    }
    const size_t subject = ReportModel::SubjectColumn;
    widths[subject] = stored[subject] > 0 ? stored[subject]
                                          : std::max({needs[subject].header, room - others, room / 3});
    return widths;
}

int roomForSubject(const std::array<int, 6> &stored, const std::array<ColumnNeed, 6> &needs, int room,
                   int maximum, int comfortable)
{
    // Every column whole in the room, and the subject the widest of them.
    const auto subjectWidest = [](const std::array<int, 6> &widths, int room) {
        int sum = 0;
        for (size_t column = 0; column < widths.size(); ++column) {
            sum += widths[column];
            // Fails when any other column is as wide as the subject or wider.
            if (column != ReportModel::SubjectColumn && widths[column] >= widths[ReportModel::SubjectColumn])
                return false;
        }
        return sum <= room;
    };
    // Addresses grow with the room too, so the answer is searched, a few pixels at a time.
    int wanted = room;
    // First widen until the widths fit and the subject is the widest, never past maximum.
    while (wanted < maximum && !subjectWidest(openingWidths(stored, needs, wanted), wanted))
        wanted = std::min(maximum, wanted + 4);
    // Then widen further, up to the lower of maximum and comfortable, until the subject's content
    // fits.
    const int limit = std::min(maximum, comfortable);
    while (wanted < limit && openingWidths(stored, needs, wanted)[ReportModel::SubjectColumn]
                                 < needs[ReportModel::SubjectColumn].content)
        wanted = std::min(limit, wanted + 4);
    return wanted;
}

std::array<int, 6> shownWidths(const std::array<int, 6> &wanted, int room, int minimum)
{
    const size_t subject = ReportModel::SubjectColumn;
    int others = 0;
    for (size_t column = 0; column < wanted.size(); ++column) {
        if (column != subject)
            others += wanted[column];
    }
    std::array<int, 6> widths = wanted;
    // For example, wanted subject 500, others 700, room 900: max(200, 300) = 300, then min(500,
    // 300) = 300. excess is 700 - 600 = 100.
    widths[subject] = std::max(minimum, std::min(wanted[subject], std::max(room - others, room / 3)));
    int excess = others - std::max(0, room - widths[subject]);
    // The addresses give way first, then the times and the alarm: each group in proportion to
    // what its columns have above the minimum.
    const std::array<std::array<size_t, 3>, 2> groups = {{
        {ReportModel::SenderColumn, ReportModel::RecipientsColumn, subject},
        {ReportModel::TimeColumn, ReportModel::SentColumn, ReportModel::AlarmColumn},
    }};
    // The subject is listed in the first group only to be skipped, so that group's cut falls on
    // the two address columns.
    for (const auto &group : groups) {
        if (excess <= 0)
            break;
        int spare = 0;
        for (const size_t column : group)
            spare += column == subject ? 0 : std::max(0, widths[column] - minimum);
        if (spare <= 0)
            continue;
        const int cut = std::min(excess, spare);
        int done = 0;
        for (const size_t column : group) {
            if (column == subject)
                continue;
            // Proportional shares, with the product taken in 64 bits. For example, 100 and 50
            // above the minimum with cut 100 give 66 and 33.
            const int share = int(qint64(std::max(0, widths[column] - minimum)) * cut / spare);
            widths[column] -= share;
            done += share;
        }
        // What the rounding left, a pixel at a time.
        for (const size_t column : group) {
            // A single pass hands out the pixels the rounding left, at most one per column. In the
            // example above, the sender gives the 100th pixel.
            if (done < cut && column != subject && widths[column] > minimum) {
                --widths[column];
                ++done;
            }
        }
        excess -= done;
    }
    return widths;
}

} // namespace mailwick
