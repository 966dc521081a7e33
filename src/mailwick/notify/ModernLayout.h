#pragma once

// Where the modern dialog's labels and picture sit, in twips; shared by its construction and
// its opening sequence.

#include "windows/Twips.h"

#include <QRect>

namespace mailwick {

// Left, top, width, height.
struct TwipsBox {
    int left, top, width, height;
};

inline QRect pixels(const TwipsBox &r)
{
    return twipsRectToPixels(r.left, r.top, r.width, r.height);
}

inline constexpr int kLabelTops[3] = {240, 480, 720};
inline constexpr int kLabelHeight = 195;
inline constexpr TwipsBox kSlikaI{120, 360, 495, 495};

} // namespace mailwick
