#pragma once

// Text in a fixed place: cut at its end with an ellipsis where it is wider than its room,
// by the pixels it takes (capitals and Cyrillic are wider than the letters a count of
// characters assumes), the whole text kept for the tool tip and for screen readers.

#include <QString>

class QFontMetrics;
class QLabel;

namespace mailwick {

QString fittedText(const QFontMetrics &metrics, const QString &text, int width);

// The label shows the text cut to width; the whole text is its accessible name and, when it
// was cut, its tool tip. Returns whether it was cut.
bool showFitted(QLabel *label, const QString &text, int width);
// The same for a text that is already shortened: the label shows shown cut to width; whole is
// its accessible name and, when the label shows less than that, its tool tip. Returns whether
// the label shows less than the whole text.
bool showFitted(QLabel *label, const QString &shown, const QString &whole, int width);

} // namespace mailwick
