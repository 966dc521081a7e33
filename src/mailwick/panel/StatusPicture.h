#pragma once

// The status icon's picture: the program's icon with the count of kept messages in a badge in
// its lower right corner, greyed during a quiet time. Every size is drawn for that size, on
// the pixel grid (the digits are pixel glyphs), so the count stays crisp from 16 to 64
// pixels and at a scale of 2.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

namespace mailwick {

// What the badge says: nothing for no message, the count up to 99, "99+" beyond. Three
// characters are the most that stay legible on a 16-pixel icon; the tool tip says the count.
QString badgeText(int count);

// The picture at `pixels` device pixels square.
QImage statusImage(int count, bool quiet, int pixels);

// The sizes drawn for a panel: the common panel sizes up to 64.
QList<int> statusIconSizes();

// The picture's name in the icon theme ("mailwick-status-3", "mailwick-status-99plus-quiet");
// one name for every count that shows the same badge.
QString statusIconName(int count, bool quiet);

// An icon that draws statusImage at whatever size and scale it is asked for. Named, it also
// carries statusIconName, which a panel looks up in the icon theme (StatusThemeIcons writes
// the pictures there).
QIcon statusIcon(int count, bool quiet, bool named = false);

} // namespace mailwick
