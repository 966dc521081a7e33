#pragma once

// The status icon's picture: the program's icon with the count of kept messages in a badge in
// its lower right corner, greyed during a quiet time. Every size is drawn for that size, on
// the pixel grid (the digits are pixel glyphs), so the count stays crisp from 16 to 64
// pixels and at a scale of 2.

#include <QIcon>
#include <QImage>
#include <QString>

namespace mailwick {

// What the badge says: nothing for no message, the count up to 99, "99+" beyond. Three
// characters are the most that stay legible on a 16-pixel icon; the tool tip says the count.
QString badgeText(int count);

// The picture at `pixels` device pixels square.
QImage statusImage(int count, bool quiet, int pixels);

// An icon that draws statusImage at whatever size and scale it is asked for.
QIcon statusIcon(int count, bool quiet);

} // namespace mailwick
