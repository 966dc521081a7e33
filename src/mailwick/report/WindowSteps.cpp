/*
 * Computes the report window's rectangle in twips after one move, resize or stretch step, and
 * where a stored place puts the window among the screens. applyStep takes the rectangle by value
 * and returns the changed copy; restoredReportRect starts from the current rectangle and takes
 * size and origin from the stored values.
 */
#include "WindowSteps.h"

#include <algorithm>

namespace mailwick {

TwipsRect applyStep(WindowStep step, TwipsRect r, int screenWidth, int screenHeight)
{
    // Each step is 80 twips; because the limits are tested first, a width of 6040 shrinks to 5960.
    constexpr int s = kReportStep;
    switch (step) {
    case WindowStep::MoveLeft: r.left -= s; break;
    case WindowStep::MoveRight: r.left += s; break;
    case WindowStep::MoveUp: r.top -= s; break;
    case WindowStep::MoveDown: r.top += s; break;
    // Growing west or north moves that edge outward by one step and adds the same amount to the
    // size, so the opposite edge stays put.
    case WindowStep::GrowWest:
        if (r.width < kReportMaxSize) { r.left -= s; r.width += s; }
        break;
    case WindowStep::GrowEast:
        if (r.width < kReportMaxSize) r.width += s;
        break;
    case WindowStep::GrowSouth:
        if (r.height < kReportMaxSize) r.height += s;
        break;
    case WindowStep::GrowNorth:
        if (r.height < kReportMaxSize) { r.top -= s; r.height += s; }
        break;
    case WindowStep::ShrinkEastWest:
        if (r.width > kReportMinWidth) r.width -= s;
        break;
    case WindowStep::ShrinkWestEast:
        if (r.width > kReportMinWidth) { r.left += s; r.width -= s; }
        break;
    case WindowStep::ShrinkNorthSouth:
        if (r.height > kReportMinHeight) { r.top += s; r.height -= s; }
        break;
    case WindowStep::ShrinkSouthNorth:
        if (r.height > kReportMinHeight) r.height -= s;
        break;
    // Stretches ignore the size limits and leave the other axis as it was.
    case WindowStep::StretchVertically:
        r.top = 0;
        r.height = screenHeight - 800;
        break;
    case WindowStep::StretchHorizontally:
        r.left = 0;
        r.width = screenWidth;
        break;
    }
    return r;
}

// Every step not listed here, the stretches included, counts as a resize.
bool resizes(WindowStep step)
{
    switch (step) {
    case WindowStep::MoveLeft:
    case WindowStep::MoveRight:
    case WindowStep::MoveUp:
    case WindowStep::MoveDown:
        return false;
    default:
        return true;
    }
}

TwipsRect restoredReportRect(const StoredReportPlace &stored, const TwipsRect &current,
                             const QRect &screen, const QList<QRect> &otherScreens)
{
    TwipsRect r = current;
    // Both stored sizes must reach 1500, or the current size is kept; a stored width of 30000 on a
    // 19200-twip screen becomes 19200.
    if (stored.width >= kReportRestoreMinSize && stored.height >= kReportRestoreMinSize) {
        r.width = int(std::min<long long>(stored.width, std::max(screen.width(), kReportRestoreMinSize)));
        r.height = int(std::min<long long>(stored.height, std::max(screen.height(), kReportRestoreMinSize)));
    }
    // Far beyond any screen; keeps the sums below in range.
    constexpr long long kFar = 100'000'000;
    r.left = int(std::clamp(stored.left, -kFar, kFar));
    r.top = int(std::clamp(stored.top, -kFar, kFar));

    const QRect window(r.left, r.top, r.width, r.height);
    const bool seen = window.intersects(screen)
                      || std::any_of(otherScreens.cbegin(), otherScreens.cend(),
                                     [&](const QRect &other) { return window.intersects(other); });
    // A window overlapping any screen keeps its place; otherwise it moves onto the main screen: on
    // a screen from 0 to 19200, a 9600-wide window stored at 50000 lands at 9600, and one wider
    // than the screen goes to its left edge.
    if (!seen) {
        r.left = std::max(screen.x(), std::min(r.left, screen.x() + screen.width() - r.width));
        r.top = std::max(screen.y(), std::min(r.top, screen.y() + screen.height() - r.height));
    }
    return r;
}

} // namespace mailwick
