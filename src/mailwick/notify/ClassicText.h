#pragma once

// The classic dialog's text and layout, in twips.

#include <QString>

namespace mailwick {

// "You have new mail!", an empty line, then the From, To, Subject and Date lines of the
// fields that are not empty; the Date line has no line end after it.
QString classicInformation(const QString &od, const QString &za, const QString &predmet,
                           const QString &datum);

struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ClassicLayout {
    TwipRect label;
    TwipRect button;
    int windowWidth = 0;
    int windowHeight = 0;
};

inline constexpr int kClassicLabelLeft = 840;
inline constexpr int kClassicLabelTop = 120;
inline constexpr int kClassicButtonWidth = 1215;
inline constexpr int kClassicButtonHeight = 375;

// The window grows with its label; the OK button is centred, 140 twips above the bottom.
ClassicLayout classicLayout(int labelWidth, int labelHeight,
                            int buttonWidth = kClassicButtonWidth,
                            int buttonHeight = kClassicButtonHeight);

} // namespace mailwick
