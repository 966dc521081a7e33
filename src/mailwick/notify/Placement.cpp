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

int centre(int origin, int screen, int dialog)
{
    return origin + int(std::lround(screen / 2.0 - dialog / 2.0));
}

} // namespace

DialogPosition placeDialog(const PlacementInput &in)
{
    // The screen's edges; every "0" of a screen edge is its origin.
    const int SX = in.screen.x();
    const int SY = in.screen.y();
    const int SW = in.screen.width();
    const int SH = in.screen.height();
    const int W = in.dialogWidth;
    const int H = in.dialogHeight;
    const int L0 = in.previousLeft;
    const int T0 = in.previousTop;
    const int lowerTop = SY + SH - H - kPlacementBottomMargin;
    const int rightLeft = SX + SW - W;
    const DialogPosition centred{centre(SX, SW, W), centre(SY, SH, H)};

    DialogPosition p{in.currentLeft, in.currentTop};

    if (in.firstDialog) {
        switch (in.initialPosition) {
        case 0: p = {L0, T0}; break;
        case 1: p = {SX, SY}; break;
        case 2: p = {SX, lowerTop}; break;
        case 3: p = centred; break;
        case 4: p = {rightLeft, lowerTop}; break;
        case 5: p = {rightLeft, SY}; break;
        default: break;
        }
        return p;
    }

    if (in.initialPosition == 0)
        p = {L0, T0};
    else if (in.initialPosition == 3)
        p = centred;

    // The room tests, with the screen's edges in place of 0 and its size.
    const double right = double(SX) + SW;
    const double bottom = double(SY) + SH;
    const bool roomRightward = !lessThan(right - L0, 2.0 * W); // 2W is not greater than SW - L0
    const bool roomLeftward = !lessThan(double(L0) - W, SX);   // L0 - W is not below 0
    const bool roomDownward = !lessThan(bottom - kPlacementBottomMargin - 2.0 * H, T0);
    const bool roomUpward = !lessThan(double(T0) - H, SY);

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
                p = {SX, lessThan(bottom - kPlacementBottomMargin - H, double(T0) + H) ? SY : T0 + H};
            break;
        case 2:
            if (roomRightward)
                p = {L0 + W, T0};
            else
                p = {SX, lessThan(double(T0) - SY, H) ? lowerTop : T0 - H};
            break;
        case 4:
            if (roomLeftward)
                p = {L0 - W, T0};
            else
                p = {rightLeft, lessThan(double(T0) - SY, H) ? lowerTop : T0 - H};
            break;
        case 5:
            if (roomLeftward)
                p = {L0 - W, T0};
            else
                p = {rightLeft, lessThan(bottom - kPlacementBottomMargin - 2.0 * H, T0) ? SY : T0 + H};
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
                p = {lessThan(right - L0, 2.0 * W) ? SX : L0 + W, SY};
            break;
        case 5:
            if (roomDownward)
                p = {L0, T0 + H};
            else
                p = {lessThan(double(L0) - W, SX) ? rightLeft : L0 - W, SY};
            break;
        case 2:
            if (roomUpward)
                p = {L0, T0 - H};
            else
                p = {lessThan(right, 2.0 * W + L0) ? SX : L0 + W, lowerTop};
            break;
        case 4:
            if (roomUpward)
                p = {L0, T0 - H};
            else
                p = {lessThan(double(L0) - W, SX) ? rightLeft : L0 - W, lowerTop};
            break;
        default:
            break;
        }
        break;
    case 3: // cascade, no room test and no wrap
        switch (in.initialPosition) {
        case 1: p = {L0 + kCascadeStep, T0 + kCascadeStep}; break;
        case 2: p = {L0 + kCascadeStep, T0 - kCascadeStep}; break;
        case 4: p = {L0 - kCascadeStep, T0 - kCascadeStep}; break;
        case 5: p = {L0 - kCascadeStep, T0 + kCascadeStep}; break;
        default: break;
        }
        break;
    default:
        break;
    }
    return p;
}

qint16 storedPlacementNumber(const GuardedSetting &setting, const QString &text)
{
    const int value = guardedNumber(setting, text);
    return value <= std::numeric_limits<qint16>::max() ? qint16(value) : qint16(setting.fallback);
}

int storedPlacementPosition(const GuardedSetting &setting, const QString &text)
{
    const int value = guardedNumber(setting, text);
    return value <= kMaxStoredPosition ? value : setting.fallback;
}

PlacementSettings readPlacementSettings()
{
    return readPlacementSettings(SettingsSnapshot::take());
}

PlacementSettings readPlacementSettings(const SettingsSnapshot &snapshot)
{
    const auto read = [&](const SettingName &name) { return readSetting(snapshot, name); };
    PlacementSettings s;
    s.initialPosition = storedPlacementNumber(setting::InitialPosition, read(setting::InitialPosition));
    s.subsequentPositions = storedPlacementNumber(setting::SubsequentPositions, read(setting::SubsequentPositions));
    s.dialogTop = storedPlacementPosition(setting::DialogTop, read(setting::DialogTop));
    s.dialogLeft = storedPlacementPosition(setting::DialogLeft, read(setting::DialogLeft));
    return s;
}

PlacementInput placementInput(const PlacementSettings &settings, int openWindowCount,
                              const QRect &screen, int dialogWidth, int dialogHeight,
                              int currentLeft, int currentTop)
{
    PlacementInput in;
    in.initialPosition = settings.initialPosition;
    in.subsequentPositions = settings.subsequentPositions;
    in.previousTop = settings.dialogTop;
    in.previousLeft = settings.dialogLeft;
    in.firstDialog = openWindowCount == 1;
    in.screen = screen;
    in.dialogWidth = dialogWidth;
    in.dialogHeight = dialogHeight;
    in.currentLeft = currentLeft;
    in.currentTop = currentTop;
    return in;
}

void writeDialogPosition(int left, int top)
{
    // One write: a crowd of dialogs opening at once queues on the settings file's lock. A place
    // that cannot be saved only moves the next dialog back to its default.
    static_cast<void>(writeSettings({{setting::DialogTop, QString::number(top)},
                                     {setting::DialogLeft, QString::number(left)}}));
}

} // namespace mailwick
