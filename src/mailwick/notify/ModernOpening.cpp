/*
 * Turns the modern dialog's raw setting texts and message fields into the values its window uses:
 * an alpha, a timeout, a label column, an automatic skin name, shown and whole field texts, a
 * border flag, a style, a background colour, an alarm editor's place and button picture paths.
 * Each function reads only its arguments and, for the system colours, the application palette, so
 * they can be called in any order while the dialog opens.
 */
#include "ModernOpening.h"

#include "records/EncodedWords.h"
#include "records/TextHelpers.h"
#include "settings/ColorNumber.h"
#include "settings/Settings.h"
#include "windows/Twips.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace mailwick {

qint16 alphaLimit(const QString &opacityLevelText)
{
    const qint64 percent = guardedNumber(setting::OpacityLevel, opacityLevelText);
    // 255 / 100 x percent with halves to even: work in hundredths to stay exact.
    const qint64 product = 255 * percent;
    qint64 alpha = product / 100;
    const qint64 rest = product % 100;
    if (rest > 50 || (rest == 50 && (alpha & 1)))
        ++alpha;
    // Anything outside a byte, such as a percent above 100, falls back to fully opaque.
    return alpha < 0 || alpha > 255 ? qint16(255) : qint16(alpha);
}

qint16 timeOutSeconds(const QString &timeOutText)
{
    const long long seconds = wholeNumberPart(timeOutText);
    // Zero is returned both for these cases and for an actual 0, so the caller cannot tell them
    // apart.
    if (seconds <= 0 || seconds > std::numeric_limits<qint16>::max())
        return 0;
    return qint16(seconds);
}

LabelColumn labelColumn(bool hasFace)
{
    // Both columns end at 4575 twips (848 + 3727 and 720 + 3855), so only the left edge moves for
    // a face.
    return hasFace ? LabelColumn{848, 3727} : LabelColumn{720, 3855};
}

AutoSkin autoSkin(const QString &autoSkinText, const QString &sender, const QString &recipients,
                  const QString &subject)
{
    AutoSkin skin;
    QString candidate;
    const int criterion = guardedNumber(setting::AutoSkin, autoSkinText);
    // A number too large for 16 bits is replaced by the setting's fallback rather than wrapped.
    skin.criterion = criterion <= std::numeric_limits<qint16>::max() ? qint16(criterion)
                                                                     : qint16(setting::AutoSkin.fallback);
    switch (skin.criterion) {
    case 0: candidate = displayName(sender); break;
    case 1: candidate = emailAddress(sender); break;
    case 2: candidate = emailDomain(sender); break;
    case 3: candidate = trimBlanks(subject); break;
    case 4: candidate = displayName(recipients); break;
    case 5: candidate = emailAddress(recipients); break;
    case 6: candidate = emailDomain(recipients); break;
    // Any other criterion leaves the candidate empty, which becomes "-".
    default: break;
    }
    // Blankness is tested on the trimmed text, but a non-blank candidate is kept untrimmed.
    skin.name = trimBlanks(candidate).isEmpty() ? QStringLiteral("-") : candidate;
    return skin;
}

QString shownField(const QString &text, const QString &placeholder)
{
    QString shown = decodeEncodedWords(text);
    if (shown.isEmpty())
        shown = placeholder;
    // The cut result can reach 43 characters: a 45-character subject becomes its first 40 plus
    // "...".
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    return shown;
}

QString wholeField(const QString &text, const QString &placeholder)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n[ \\t]*"));
    // The blank a switch keeps before the next one is no part of the text.
    QString whole = decodeEncodedWords(QString(text).replace(lineBreak, QStringLiteral(" "))).trimmed();
    if (whole.isEmpty())
        whole = placeholder;
    return whole;
}

bool borderVisible(const QString &windowBorderText)
{
    return guardedNumber(setting::WindowBorder, windowBorderText) != 0;
}

ModernStyle windowStyle(const QString &windowStyleText)
{
    int style = guardedNumber(setting::WindowStyle, windowStyleText);
    if (style > std::numeric_limits<qint16>::max())
        style = setting::WindowStyle.fallback;
    return style == 1 ? ModernStyle::Beveled : ModernStyle::Flat;
}

std::optional<QColor> backgroundColor(const QString &text)
{
    const std::optional<quint32> number = colorNumber(text);
    if (!number)
        return std::nullopt;
    // The system bit is tested before the range check, because a system colour number carries that
    // bit above the low 24 colour bits.
    if (*number & kSystemColorBit) {
        // A system colour: the desktop's colour for that role.
        const QPalette palette = QGuiApplication::palette();
        // Only the low byte picks the role; any role other than these two gets the window colour.
        switch (*number & 0xFF) {
        case 0x05: return palette.color(QPalette::Base);           // window background
        case 0x18: return palette.color(QPalette::ToolTipBase);    // tool tip background
        default: return palette.color(QPalette::Window);           // button face and the rest
        }
    }
    // A plain colour needs only its low three bytes; any higher bit means it is no colour.
    if (*number > 0xFFFFFF)
        return std::nullopt;
    return tintColor(*number);
}

EditorPlacement alarmEditorPlacement(int dialogLeft, int dialogTop, int dialogWidth,
                                     int dialogHeight, int editorWidth, int editorHeight,
                                     const QRect &screen)
{
    const bool right = beforeMiddle(screen.x(), screen.width(), dialogLeft);
    const bool below = beforeMiddle(screen.y(), screen.height(), dialogTop);
    EditorPlacement p;
    p.left = right ? dialogLeft + dialogWidth : dialogLeft - editorWidth;
    p.top = below ? dialogTop + dialogHeight : dialogTop - editorHeight;
    // Kept on the screen's work area; an editor larger than it keeps its upper left corner in.
    p.left = std::max(screen.x(), std::min(p.left, screen.x() + screen.width() - editorWidth));
    p.top = std::max(screen.y(), std::min(p.top, screen.y() + screen.height() - editorHeight));
    // The arrow sits in the editor's corner nearest the dialog.
    p.arrow = right ? (below ? QStringLiteral("nwI") : QStringLiteral("swI"))
                    : (below ? QStringLiteral("neI") : QStringLiteral("seI"));
    return p;
}

QString buttonPicture(const QString &word, ButtonState state, ModernStyle style)
{
    static const QString folder = QStringLiteral(":/pictures/modern/");
    if (style == ModernStyle::Beveled) {
        switch (state) {
        case ButtonState::Normal: return folder + word + QStringLiteral("_3D_NORMAL.png");
        case ButtonState::Over: return folder + word + QStringLiteral("_3D_OVER.png");
        case ButtonState::Pressed: return folder + word + QStringLiteral("_3D_DOWN.png");
        }
    }
    // A flat button shares one hover picture among all words and shows its normal picture while
    // pressed.
    return state == ButtonState::Over ? folder + QStringLiteral("BUTTON_OVER.png")
                                      : folder + word + QStringLiteral("_NORMAL.png");
}

QColor tintColor(quint32 colourNumber)
{
    // Blue comes from the third byte; any bits above it are ignored.
    return QColor(int(colourNumber & 0xFF), int((colourNumber >> 8) & 0xFF),
                  int((colourNumber >> 16) & 0xFF));
}

} // namespace mailwick
