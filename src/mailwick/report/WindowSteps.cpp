#include "WindowSteps.h"

namespace mailwick {

TwipsRect applyStep(WindowStep step, TwipsRect r, int screenWidth, int screenHeight)
{
    constexpr int s = kReportStep;
    switch (step) {
    case WindowStep::MoveLeft: r.left -= s; break;
    case WindowStep::MoveRight: r.left += s; break;
    case WindowStep::MoveUp: r.top -= s; break;
    case WindowStep::MoveDown: r.top += s; break;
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

} // namespace mailwick
