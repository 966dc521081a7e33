#pragma once

// A box that tells the user something without taking the focus: the end of a quiet time, a
// flood of watched mail, a folder in trouble. Shown on top, said by a screen reader as it
// appears, holding the process while it is open; Escape and its close button close it.

#include <QMessageBox>

#include <functional>

namespace mailwick {

// With viewReport, a "View Report" button beside OK opens the report window.
QMessageBox *showSummaryBox(const QString &objectName, QMessageBox::Icon icon, const QString &text,
                            bool viewReport);
// A new text for an open box, for the eye and for a screen reader: the box's name and its
// label's say what it shows.
void setSummaryText(QMessageBox *box, const QString &text);

// Where a box goes once it shows: start-up sets the placement the notifications share, so a
// box opens beside them and beside other boxes, not over them.
void setSummaryBoxPlacer(std::function<void(QWidget *)> place);

} // namespace mailwick
