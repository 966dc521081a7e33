#include "Placement.h"

#include "settings/Settings.h"

#include <cmath>
#include <limits>

namespace mailwick {

namespace {

// The room tests compare single-precision values.
bool lessThan(double a, double b)
{
    return static_cast<float>(a) < static_cast<float>(b);
}

// The cascade adds in 16-bit integers; a sum out of range keeps the coordinate.
void cascadeStep(int &coordinate, qint16 from, int step)
{
    const int sum = int(from) + step;
    if (sum >= std::numeric_limits<qint16>::min() && sum <= std::numeric_limits<qint16>::max())
        coordinate = sum;
}

int centre(int screen, int dialog)
{
    return int(std::lround(screen / 2.0 - dialog / 2.0));
}

} // namespace

DialogPosition placeDialog(const PlacementInput &in)
{
    const int SW = in.screenWidth;
    const int SH = in.screenHeight;
    const int W = in.dialogWidth;
    const int H = in.dialogHeight;
    const int L0 = in.previousLeft;
    const int T0 = in.previousTop;
    const int lowerTop = SH - H - kPlacementBottomMargin;
    const int rightLeft = SW - W;

    DialogPosition p{in.currentLeft, in.currentTop};

    if (in.firstDialog) {
        switch (in.initialPosition) {
        case 0: p = {L0, T0}; break;
        case 1: p = {0, 0}; break;
        case 2: p = {0, lowerTop}; break;
        case 3: p = {centre(SW, W), centre(SH, H)}; break;
        case 4: p = {rightLeft, lowerTop}; break;
        case 5: p = {rightLeft, 0}; break;
        default: break;
        }
        return p;
    }

    if (in.initialPosition == 0)
        p = {L0, T0};
    else if (in.initialPosition == 3)
        p = {centre(SW, W), centre(SH, H)};

    const bool roomRightward = !lessThan(SW - L0, 2.0 * W);   // 2W is not greater than SW - L0
    const bool roomLeftward = !lessThan(L0 - W, 0);           // L0 - W is not below 0
    const bool roomDownward = !lessThan(SH - 800.0 - 2.0 * H, T0);
    const bool roomUpward = !lessThan(T0 - H, 0);

    switch (in.subsequentPositions) {
    case 0:
        p = {L0, T0};
        break;
    case 1: // spread horizontally: fill a row, then start the next one a dialog further in
        switch (in.initialPosition) {
        case 1:
            if (roomRightward)
                p = {L0 + W, T0};
            else
                p = {0, lessThan(SH - 800.0 - H, T0 + H) ? 0 : T0 + H};
            break;
        case 2:
            if (roomRightward)
                p = {L0 + W, T0};
            else
                p = {0, lessThan(T0, H) ? lowerTop : T0 - H};
            break;
        case 4:
            if (roomLeftward)
                p = {L0 - W, T0};
            else
                p = {rightLeft, lessThan(T0, H) ? lowerTop : T0 - H};
            break;
        case 5:
            if (roomLeftward)
                p = {L0 - W, T0};
            else
                p = {rightLeft, lessThan(SH - 800.0 - 2.0 * H, T0) ? 0 : T0 + H};
            break;
        default:
            break;
        }
        break;
    case 2: // spread vertically: fill a column, then start the next one a dialog further in
        switch (in.initialPosition) {
        case 1:
            if (roomDownward)
                p = {L0, T0 + H};
            else
                p = {lessThan(SW - L0, 2.0 * W) ? 0 : L0 + W, 0};
            break;
        case 5:
            if (roomDownward)
                p = {L0, T0 + H};
            else
                p = {lessThan(L0 - W, 0) ? rightLeft : L0 - W, 0};
            break;
        case 2:
            if (roomUpward)
                p = {L0, T0 - H};
            else
                p = {lessThan(SW, 2.0 * W + L0) ? 0 : L0 + W, lowerTop};
            break;
        case 4:
            if (roomUpward)
                p = {L0, T0 - H};
            else
                p = {lessThan(L0 - W, 0) ? rightLeft : L0 - W, lowerTop};
            break;
        default:
            break;
        }
        break;
    case 3: // cascade, no room test and no wrap
        switch (in.initialPosition) {
        case 1:
            cascadeStep(p.left, in.previousLeft, kCascadeStep);
            cascadeStep(p.top, in.previousTop, kCascadeStep);
            break;
        case 2:
            cascadeStep(p.left, in.previousLeft, kCascadeStep);
            cascadeStep(p.top, in.previousTop, -kCascadeStep);
            break;
        case 4:
            cascadeStep(p.left, in.previousLeft, -kCascadeStep);
            cascadeStep(p.top, in.previousTop, -kCascadeStep);
            break;
        case 5:
            cascadeStep(p.left, in.previousLeft, -kCascadeStep);
            cascadeStep(p.top, in.previousTop, kCascadeStep);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return p;
}

qint16 storedPlacementNumber(const QString &text)
{
    const int value = guardedNumber(text, 0);
    return value <= std::numeric_limits<qint16>::max() ? qint16(value) : 0;
}

PlacementSettings readPlacementSettings()
{
    PlacementSettings s;
    s.initialPosition = storedPlacementNumber(readSetting(setting::InitialPosition));
    s.subsequentPositions = storedPlacementNumber(readSetting(setting::SubsequentPositions));
    s.dialogTop = storedPlacementNumber(readSetting(setting::DialogTop));
    s.dialogLeft = storedPlacementNumber(readSetting(setting::DialogLeft));
    return s;
}

PlacementInput placementInput(const PlacementSettings &settings, int openWindowCount,
                              int screenWidth, int screenHeight, int dialogWidth,
                              int dialogHeight, int currentLeft, int currentTop)
{
    PlacementInput in;
    in.initialPosition = settings.initialPosition;
    in.subsequentPositions = settings.subsequentPositions;
    in.previousTop = settings.dialogTop;
    in.previousLeft = settings.dialogLeft;
    in.firstDialog = openWindowCount == 1;
    in.screenWidth = screenWidth;
    in.screenHeight = screenHeight;
    in.dialogWidth = dialogWidth;
    in.dialogHeight = dialogHeight;
    in.currentLeft = currentLeft;
    in.currentTop = currentTop;
    return in;
}

void writeDialogPosition(int left, int top)
{
    writeSetting(setting::DialogTop, QString::number(top));
    writeSetting(setting::DialogLeft, QString::number(left));
}

} // namespace mailwick
