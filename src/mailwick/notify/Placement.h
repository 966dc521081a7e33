#pragma once

// Where a modern dialog opens. Dialogs do not know each other: the only link is the position
// of the dialog placed last, kept in the DialogTop and DialogLeft settings. All values are in
// twips; nothing is clamped to the screen.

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
    qint16 previousTop = 0;         // T0
    qint16 previousLeft = 0;        // L0
    bool firstDialog = true;        // the count of open notification windows is 1
    int screenWidth = 0;
    int screenHeight = 0;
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

// A stored number as the placement reads it: all digits and at most 32767, else 0. Used for
// DialogTop, DialogLeft, InitialPosition and SubsequentPositions.
qint16 storedPlacementNumber(const QString &text);

// The four settings above, read through storedPlacementNumber.
struct PlacementSettings {
    qint16 initialPosition = 0;
    qint16 subsequentPositions = 0;
    qint16 dialogTop = 0;
    qint16 dialogLeft = 0;
};
PlacementSettings readPlacementSettings();

// The input for a dialog from the settings, the open-window count and the sizes.
PlacementInput placementInput(const PlacementSettings &settings, int openWindowCount,
                              int screenWidth, int screenHeight, int dialogWidth,
                              int dialogHeight, int currentLeft, int currentTop);

// Writes DialogTop and DialogLeft as plain decimal text: after every placement, and when a
// dialog closes while the initial position is "over previous window".
void writeDialogPosition(int left, int top);

} // namespace mailwick
