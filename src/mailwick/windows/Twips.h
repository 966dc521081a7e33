#pragma once

#include <QRect>
#include <QtGlobal>

namespace mailwick {

// Positions and sizes are kept in twips; a logical pixel is 15 twips for windows.
inline constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips)
{
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

// A rectangle given in twips, in pixels; and one in pixels, in twips.
inline QRect twipsRectToPixels(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

inline QRect pixelsRectToTwips(const QRect &pixels)
{
    return QRect(pixelsToTwips(pixels.x()), pixelsToTwips(pixels.y()), pixelsToTwips(pixels.width()),
                 pixelsToTwips(pixels.height()));
}

// Whether a place lies before the middle of a span (of the screen, in one direction): the
// side a dialog's companions, character and alarm editor open on. Exact for odd lengths.
constexpr bool beforeMiddle(int start, int length, int place)
{
    return 2 * qint64(start) + length > 2 * qint64(place);
}

} // namespace mailwick
