#include "Placement.h"

#include "settings/Settings.h"

#include <array>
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

// What every rule reads: the screen's edges (every "0" of a screen edge is its origin), the
// dialog's size, the place of the dialog placed last and the room tests around it.
struct Frame {
    explicit Frame(const PlacementInput &in)
        : SX(in.screen.x()), SY(in.screen.y()), SW(in.screen.width()), SH(in.screen.height())
        , W(in.dialogWidth), H(in.dialogHeight), L0(in.previousLeft), T0(in.previousTop)
    {
    }
    const int SX, SY, SW, SH;
    const int W, H;
    const int L0, T0;
    const int lowerTop = SY + SH - H - kPlacementBottomMargin;
    const int rightLeft = SX + SW - W;
    const DialogPosition centred{centre(SX, SW, W), centre(SY, SH, H)};
    // The room tests, with the screen's edges in place of 0 and its size.
    const double right = double(SX) + SW;
    const double bottom = double(SY) + SH;
    const bool roomRightward = !lessThan(right - L0, 2.0 * W); // 2W is not greater than SW - L0
    const bool roomLeftward = !lessThan(double(L0) - W, SX);   // L0 - W is not below 0
    const bool roomDownward = !lessThan(bottom - kPlacementBottomMargin - 2.0 * H, T0);
    const bool roomUpward = !lessThan(double(T0) - H, SY);
};

// The first dialog goes to the initial position itself.
DialogPosition firstPlace(const Frame &f, qint16 initial, DialogPosition p)
{
    switch (initial) {
    case 0: return {f.L0, f.T0};
    case 1: return {f.SX, f.SY};
    case 2: return {f.SX, f.lowerTop};
    case 3: return f.centred;
    case 4: return {f.rightLeft, f.lowerTop};
    case 5: return {f.rightLeft, f.SY};
    default: return p;
    }
}

// One rule for each kind of subsequent positions: where a dialog goes after the one placed
// last, by the corner the dialogs start from; p where the rule changes nothing.

DialogPosition overPrevious(const Frame &f, qint16, DialogPosition)
{
    return {f.L0, f.T0};
}

// Fill a row, then start the next one a dialog further in.
DialogPosition spreadHorizontally(const Frame &f, qint16 initial, DialogPosition p)
{
    switch (initial) {
    case 1:
        if (f.roomRightward)
            return {f.L0 + f.W, f.T0};
        return {f.SX, lessThan(f.bottom - kPlacementBottomMargin - f.H, double(f.T0) + f.H) ? f.SY : f.T0 + f.H};
    case 2:
        if (f.roomRightward)
            return {f.L0 + f.W, f.T0};
        return {f.SX, lessThan(double(f.T0) - f.SY, f.H) ? f.lowerTop : f.T0 - f.H};
    case 4:
        if (f.roomLeftward)
            return {f.L0 - f.W, f.T0};
        return {f.rightLeft, lessThan(double(f.T0) - f.SY, f.H) ? f.lowerTop : f.T0 - f.H};
    case 5:
        if (f.roomLeftward)
            return {f.L0 - f.W, f.T0};
        return {f.rightLeft, lessThan(f.bottom - kPlacementBottomMargin - 2.0 * f.H, f.T0) ? f.SY : f.T0 + f.H};
    default:
        return p;
    }
}

// Fill a column, then start the next one a dialog further in.
DialogPosition spreadVertically(const Frame &f, qint16 initial, DialogPosition p)
{
    switch (initial) {
    case 1:
        if (f.roomDownward)
            return {f.L0, f.T0 + f.H};
        return {lessThan(f.right - f.L0, 2.0 * f.W) ? f.SX : f.L0 + f.W, f.SY};
    case 5:
        if (f.roomDownward)
            return {f.L0, f.T0 + f.H};
        return {lessThan(double(f.L0) - f.W, f.SX) ? f.rightLeft : f.L0 - f.W, f.SY};
    case 2:
        if (f.roomUpward)
            return {f.L0, f.T0 - f.H};
        return {lessThan(f.right, 2.0 * f.W + f.L0) ? f.SX : f.L0 + f.W, f.lowerTop};
    case 4:
        if (f.roomUpward)
            return {f.L0, f.T0 - f.H};
        return {lessThan(double(f.L0) - f.W, f.SX) ? f.rightLeft : f.L0 - f.W, f.lowerTop};
    default:
        return p;
    }
}

// No room test and no wrap.
DialogPosition cascade(const Frame &f, qint16 initial, DialogPosition p)
{
    switch (initial) {
    case 1: return {f.L0 + kCascadeStep, f.T0 + kCascadeStep};
    case 2: return {f.L0 + kCascadeStep, f.T0 - kCascadeStep};
    case 4: return {f.L0 - kCascadeStep, f.T0 - kCascadeStep};
    case 5: return {f.L0 - kCascadeStep, f.T0 + kCascadeStep};
    default: return p;
    }
}

using PlacementRule = DialogPosition (*)(const Frame &, qint16 initial, DialogPosition current);

// By SubsequentPositions value.
constexpr std::array<PlacementRule, 4> kSubsequentRules{overPrevious, spreadHorizontally, spreadVertically,
                                                        cascade};

} // namespace

DialogPosition placeDialog(const PlacementInput &in)
{
    const Frame frame(in);
    DialogPosition p{in.currentLeft, in.currentTop};
    if (in.firstDialog)
        return firstPlace(frame, in.initialPosition, p);

    if (in.initialPosition == 0)
        p = {frame.L0, frame.T0};
    else if (in.initialPosition == 3)
        p = frame.centred;
    if (in.subsequentPositions < 0 || in.subsequentPositions >= qint16(kSubsequentRules.size()))
        return p;
    return kSubsequentRules[size_t(in.subsequentPositions)](frame, in.initialPosition, p);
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
