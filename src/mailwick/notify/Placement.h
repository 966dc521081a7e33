#pragma once

// Where a modern dialog opens. Dialogs do not know each other: the only link is the position
// of the dialog placed last, kept in the DialogTop and DialogLeft settings. All values are in
// twips, in plain ints (a wide screen runs far past 16 bits of twips); nothing is clamped to
// the screen.

#include "settings/Settings.h"

#include <QRect>
#include <QString>

namespace mailwick {

enum class InitialPosition : qint16 {
    OverPreviousWindow = 0,
    UpperLeftCorner = 1,
    LowerLeftCorner = 2,
    Center = 3,
    LowerRightCorner = 4,
    UpperRightCorner = 5,
};

enum class SubsequentPositions : qint16 {
    OverPreviousWindow = 0,
    SpreadHorizontally = 1,
    SpreadVertically = 2,
    Cascade = 3,
};

inline constexpr int kPlacementBottomMargin = 800;
inline constexpr int kCascadeStep = 150;

struct PlacementInput {
    qint16 initialPosition = 0;     // InitialPosition values; others change nothing
    qint16 subsequentPositions = 0; // SubsequentPositions values; others change nothing
    int previousTop = 0;            // T0
    int previousLeft = 0;           // L0
    bool firstDialog = true;        // the count of open notification windows is 1
    // The screen the dialogs go to, origin included: a screen right of another starts at its
    // width, not at 0.
    QRect screen;
    int dialogWidth = 0;
    int dialogHeight = 0;
    int currentLeft = 0; // kept where a rule changes nothing
    int currentTop = 0;
};

struct DialogPosition {
    int left = 0;
    int top = 0;
    bool operator==(const DialogPosition &) const = default;
};

DialogPosition placeDialog(const PlacementInput &input);

// A stored choice as the placement reads it: all digits and at most 32767, else the row's
// fallback. Used for InitialPosition and SubsequentPositions, whose fallbacks (a missing or
// unreadable value) line the dialogs up under each other from the upper right corner.
qint16 storedPlacementNumber(const GuardedSetting &setting, const QString &text);

// A stored position: all digits and at most kMaxStoredPosition, else the row's fallback. Used
// for DialogTop and DialogLeft, so a place far right on a wide screen reads back as it was
// written.
inline constexpr int kMaxStoredPosition = 100'000'000; // far beyond any screen
int storedPlacementPosition(const GuardedSetting &setting, const QString &text);

// The four settings above.
struct PlacementSettings {
    qint16 initialPosition = 0;
    qint16 subsequentPositions = 0;
    int dialogTop = 0;
    int dialogLeft = 0;
};
PlacementSettings readPlacementSettings();
PlacementSettings readPlacementSettings(const SettingsSnapshot &snapshot);

// The input for a dialog from the settings, the open-window count, the screen's geometry in
// twips and the sizes.
PlacementInput placementInput(const PlacementSettings &settings, int openWindowCount,
                              const QRect &screen, int dialogWidth, int dialogHeight,
                              int currentLeft, int currentTop);

// Writes DialogTop and DialogLeft as plain decimal text: after every placement, and when a
// dialog closes while the initial position is "over previous window".
void writeDialogPosition(int left, int top);

} // namespace mailwick
