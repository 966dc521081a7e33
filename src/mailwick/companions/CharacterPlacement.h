#pragma once

// Where the animated character stands beside a modern dialog. The character's position is
// handed over in pixels of 16 twips, not the 15 used for windows.

#include <QRect>

namespace mailwick {

inline constexpr int kCharacterTwipsPerPixel = 16;

// Where the companions (the animated picture, the character) stand beside a dialog; the
// numbers are the character's direction.
enum class CompanionSide : qint16 { None = 0, Left = 1, Right = 2 };

struct CharacterPlacement {
    qint16 direction = 0; // 1: the dialog lies to the character's right; 2: to its left
    qint16 left = 0;      // the character's top-left corner, in pixels
    qint16 top = 0;
};

// A whole quotient rounded to the nearest integer, halves to the even one, kept in 16 bits.
qint16 roundedQuotient(int numerator, int denominator);

// From the dialog's left, top and width and the screen's geometry (origin included), all in
// twips. A dialog whose left edge is at or right of the middle of the screen gets the
// character on its left.
CharacterPlacement characterPlacement(int dialogLeft, int dialogTop, int dialogWidth, const QRect &screen);

} // namespace mailwick
