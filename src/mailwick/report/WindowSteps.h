#pragma once

// The report window's step-wise moving and resizing, in twips.

#include <QList>
#include <QRect>

namespace mailwick {

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipsRect &) const = default;
};

enum class WindowStep {
    MoveLeft, MoveRight, MoveUp, MoveDown,
    GrowWest, GrowEast, GrowSouth, GrowNorth,
    ShrinkEastWest,   // the right edge moves left
    ShrinkWestEast,   // the left edge moves right
    ShrinkNorthSouth, // the top edge moves down
    ShrinkSouthNorth, // the bottom edge moves up
    StretchVertically, StretchHorizontally,
};

inline constexpr int kReportStep = 80;
inline constexpr int kReportMinWidth = 6000;
inline constexpr int kReportMinHeight = 4000;
inline constexpr int kReportMaxSize = 21000;

// The rectangle after one step; the limits are tested before the step, so a width just
// below the limit still grows by a whole step.
TwipsRect applyStep(WindowStep step, TwipsRect r, int screenWidth, int screenHeight);

// Whether the step changes the size (and so needs a re-layout).
bool resizes(WindowStep step);

// ReportLeft, ReportTop, ReportWidth and ReportHeight as stored, by their whole-number parts.
struct StoredReportPlace {
    long long left = 0;
    long long top = 0;
    long long width = 0;
    long long height = 0;
};
inline constexpr int kReportRestoreMinSize = 1500;

// The rectangle the window takes from the stored one, clamped to the screen (twips, origin
// included): a stored size below 1500 keeps the current size, a larger one is cut to the
// screen's size; a place from which the window would show on none of the screens moves onto
// the screen, as near the stored place as it fits.
TwipsRect restoredReportRect(const StoredReportPlace &stored, const TwipsRect &current,
                             const QRect &screen, const QList<QRect> &otherScreens = {});

} // namespace mailwick
