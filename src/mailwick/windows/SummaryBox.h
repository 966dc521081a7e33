#pragma once

// A box that tells the user something without taking the focus: the end of a quiet time, a
// flood of watched mail, a folder in trouble. Shown on top, said by a screen reader as it
// appears, holding the process while it is open; Escape and its close button close it.

#include <QMessageBox>

namespace mailwick {

// With viewReport, a "View Report" button beside OK opens the report window.
QMessageBox *showSummaryBox(const QString &objectName, QMessageBox::Icon icon, const QString &text,
                            bool viewReport);
// A new text for an open box, for the eye and for a screen reader.
void setSummaryText(QMessageBox *box, const QString &text);

} // namespace mailwick
