/*
 * Turns a modern dialog's geometry in twips into the character's place in pixels. Each value is
 * divided by 16 with halves rounded to even and held in 16 bits. The side is chosen by whether the
 * dialog's left edge lies before the screen's middle.
 */
#include "CharacterPlacement.h"

#include "windows/Twips.h"

#include <algorithm>
#include <limits>

namespace mailwick {

qint16 roundedQuotient(int numerator, int denominator)
{
    // Widened to 64 bits so that 2 * r cannot overflow for large remainders.
    const qint64 n = numerator;
    const qint64 d = denominator;
    qint64 q = n / d;
    qint64 r = n % d;
    if (r < 0) { // floor division, so the remainder is never negative
        q -= 1;
        r += d;
    }
    // Halves go to the even quotient: 24 / 16 gives q 1, r 8, so 2r equals d and q is odd, making
    // 2. For 40 / 16, q is 2 and stays 2.
    if (2 * r > d || (2 * r == d && (q & 1)))
        q += 1;
    return qint16(std::clamp<qint64>(q, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

CharacterPlacement characterPlacement(int dialogLeft, int dialogTop, int dialogWidth, const QRect &screen)
{
    CharacterPlacement placement;
    const qint16 left = roundedQuotient(dialogLeft, kCharacterTwipsPerPixel);
    if (beforeMiddle(screen.x(), screen.width(), dialogLeft)) {
        // The dialog lies left of the middle, so the character stands 100 pixels past the dialog's
        // right edge.
        placement.direction = 2;
        placement.left = qint16(qBound(-32768, left + roundedQuotient(dialogWidth, kCharacterTwipsPerPixel) + 100, 32767));
    } else {
        placement.direction = 1;
        // The character stands 100 pixels left of the dialog. Subtracting can only go down, so
        // only the lower bound is needed.
        placement.left = qint16(qMax(-32768, left - 100));
    }
    placement.top = roundedQuotient(dialogTop, kCharacterTwipsPerPixel);
    return placement;
}

} // namespace mailwick
