#pragma once

// The decisions a modern dialog makes while it opens, as plain functions of the settings and
// fields, so that the window only reads them and shows the result. Positions are in twips.

#include <QColor>
#include <QRect>
#include <QString>

#include <optional>

namespace mailwick {

// The design size of the dialog: 4935 by 1110 twips, 329 by 74 pixels.
inline constexpr int kModernWidthTwips = 4935;
inline constexpr int kModernHeightTwips = 1110;

// The layered-window alpha at which fading in stops: 255 / 100 x OpacityLevel, halves
// rounded to the even neighbour. 255 when the setting is not all digits or the result lies
// outside 0 to 255.
qint16 alphaLimit(const QString &opacityLevelText);

// The seconds after which the dialog fades out: the whole-number part of TimeOut; 0 (never)
// when missing, not a number, negative or too large for 16 bits.
qint16 timeOutSeconds(const QString &timeOutText);

// The three text labels share one column; a face picture is wider than the icon, so the
// column starts further right and keeps its right edge at 4575.
struct LabelColumn {
    int left = 0;
    int width = 0;
    bool operator==(const LabelColumn &) const = default;
};
LabelColumn labelColumn(bool hasFace);

// The automatic skin: the criterion (-1 when AutoSkin is not all digits) and the skin name
// computed from the raw sender, recipients and subject; "-" when there is none.
struct AutoSkin {
    qint16 criterion = -1;
    QString name;
};
AutoSkin autoSkin(const QString &autoSkinText, const QString &sender, const QString &recipients,
                  const QString &subject);

// A field as the window shows it: encoded words decoded, the placeholder when empty, cut to
// 40 characters and "..." when longer.
QString shownField(const QString &text, const QString &placeholder);
// A field whole, for the tool tips and screen readers: unfolded (a line break and the blanks
// after it become one blank), encoded words decoded, blanks at its ends dropped, the
// placeholder when empty; never cut.
QString wholeField(const QString &text, const QString &placeholder);

// The optional border: shown only when WindowBorder is a number other than 0.
bool borderVisible(const QString &windowBorderText);

// WindowStyle: 1 beveled (skinned), any other number flat; beveled when it is not all digits.
enum class ModernStyle { Flat, Beveled };
ModernStyle windowStyle(const QString &windowStyleText);

// BackgroundColor as the options dialog stores it (a colour number, low byte red; a system
// colour gives the desktop's colour for its role); nothing when it is no colour number.
std::optional<QColor> backgroundColor(const QString &text);

// Where the alarm editor opens beside a dialog and which of its arrows points back at it.
struct EditorPlacement {
    int left = 0;
    int top = 0;
    QString arrow; // "nwI", "swI", "neI" or "seI"
    bool operator==(const EditorPlacement &) const = default;
};
// All in the same unit; the editor goes to the side of the dialog that faces the middle of
// the screen (its work area, origin included), and stays inside it.
EditorPlacement alarmEditorPlacement(int dialogLeft, int dialogTop, int dialogWidth,
                                     int dialogHeight, int editorWidth, int editorHeight,
                                     const QRect &screen);

// The resource of a button's picture. Beveled: word + "_3D_NORMAL", "_3D_OVER", "_3D_DOWN";
// flat: word + "_NORMAL", the shared "BUTTON_OVER", and "_NORMAL" again when pressed.
enum class ButtonState { Normal, Over, Pressed };
QString buttonPicture(const QString &word, ButtonState state, ModernStyle style);

// The dialog's colour tint: a random platform colour number, low byte red.
QColor tintColor(quint32 colourNumber);

} // namespace mailwick
