/*
 * Converts between the settings store and the plain values the options dialog shows. readOptions
 * reads each setting and clamps stored list positions into their item lists. optionsWrites turns
 * the values back into an ordered list of texts, which writeOptions hands to writeSettings in one
 * call. The item lists fix what each stored position means. The small rule functions (colour
 * lookup, opacity, enable rules, seconds keys) keep no state, so the window calls them from its
 * handlers.
 */
#include "OptionsValues.h"

#include "records/TextHelpers.h"
#include "settings/ColorNumber.h"
#include "settings/QuietState.h"
#include "settings/SessionStart.h"

#include <QGuiApplication>
#include <QPalette>
#include <QToolTip>

#include <cmath>

namespace mailwick {

namespace {

// Only a stored number from 0 to count-1 is a list row; anything else gives the setting's
// fallback, e.g. 7 for a four-item list, or a negative number.
int listPosition(const GuardedSetting &setting, int count)
{
    const int value = readGuardedNumber(setting);
    return value >= 0 && value < count ? value : setting.fallback;
}

QString text(long long number)
{
    return QString::number(number);
}

} // namespace

// The order is the stored value: 0 is Flat, the only style colorControlsEnabled allows colours
// for.
QStringList windowStyleItems()
{
    return {QStringLiteral("Flat"), QStringLiteral("Beveled")};
}

// Rows 0 and 3 are the positions for which subsequentPositionsEnabled turns the second list off.
QStringList initialPositionItems()
{
    return {QStringLiteral("Over Previous Window"), QStringLiteral("Upper Left Corner"),
            QStringLiteral("Lower Left Corner"),    QStringLiteral("Center"),
            QStringLiteral("Lower Right Corner"),   QStringLiteral("Upper Right Corner")};
}

QStringList subsequentPositionItems()
{
    return {QStringLiteral("Over Previous Window"), QStringLiteral("Spread Horizontally"),
            QStringLiteral("Spread Vertically"), QStringLiteral("Cascade")};
}

QStringList autoSkinItems()
{
    return {QStringLiteral("Senders Name"),        QStringLiteral("Senders E-Mail Address"),
            QStringLiteral("Senders E-Mail Domain"), QStringLiteral("Message Subject"),
            QStringLiteral("Recipients Name"),     QStringLiteral("Recipients E-Mail Address"),
            QStringLiteral("Recipients E-Mail Domain")};
}

QStringList badgeShowsItems()
{
    return {QStringLiteral("Kept messages"), QStringLiteral("Unread mail")};
}

OptionsValues readOptions(const Clock &clock)
{
    OptionsValues v;
    v.colorItem = colorItemIndex(readSetting(setting::BackgroundColor));

    // A stored time-out below 1 means none; the seconds box then keeps the default offered number.
    const long long timeOut = readWholeNumber(setting::TimeOut);
    v.timeOut = timeOut >= 1;
    if (v.timeOut)
        v.seconds = text(timeOut);

    // The level is kept as read, so a checked Vocalize with a stored level of 3 writes 3 back
    // instead of 1.
    v.soundLevel = readWholeNumber(setting::SoundNotification);
    v.vocalize = v.soundLevel > 0;
    v.animate = readWholeNumber(setting::PlayAnimation) > 0;

    v.extension = readText(setting::MessageFileExtension);

    v.windowStyle = listPosition(setting::WindowStyle, int(windowStyleItems().size()));
    v.windowBorder = readGuardedNumber(setting::WindowBorder) == 1;
    v.initialPosition = listPosition(setting::InitialPosition, int(initialPositionItems().size()));
    v.subsequentPositions = listPosition(setting::SubsequentPositions, int(subsequentPositionItems().size()));
    // The slider holds 0 to 100; a larger stored number shows as fully opaque.
    v.opacity = qMin(readGuardedNumber(setting::OpacityLevel), 100);

    v.pauseOnHover = pauseOnHover();
    v.quietWhenFullScreen = quietWhenFullScreen();
    v.pointerScreen = dialogOnPointerScreen();
    v.statusIcon = statusIconShown();
    v.badgeShows = listPosition(setting::BadgeShows, int(badgeShowsItems().size()));
    v.startWithSession = startsWithSession();
    // Whether a quiet time runs is judged at the clock's current second, so a test clock decides
    // it.
    v.quietNow = quietAt(readQuietTime(), clock().toSecsSinceEpoch());

    // A stored row outside the list reads as the fallback, so the automatic skin is on exactly
    // when that result is not negative.
    const int criterion = listPosition(setting::AutoSkin, int(autoSkinItems().size()));
    v.autoSkin = criterion >= 0;
    v.autoSkinCriterion = v.autoSkin ? criterion : 0;
    return v;
}

// Every value is written as text in this fixed order; unchecked boxes write 0, and an automatic
// skin that is off writes -1.
QList<SettingWrite> optionsWrites(const OptionsValues &v)
{
    // A stored level of 0 or below would keep a checked "Vocalize" silent.
    const long long level = v.soundLevel < 1 ? 1 : v.soundLevel;
    // A row outside the colour list, such as -1, writes the first item's number.
    const int colorItem = v.colorItem >= 0 && v.colorItem < int(kColorItems.size()) ? v.colorItem : 0;
    return {
        {setting::SoundNotification, v.vocalize ? text(level) : QStringLiteral("0")},
        {setting::PlayAnimation, v.animate ? QStringLiteral("1") : QStringLiteral("0")},
        {setting::BackgroundColor, colorNumberText(kColorItems[colorItem].number)},
        {setting::TimeOut, v.timeOut ? trimBlanks(v.seconds) : QStringLiteral("0")},
        {setting::MessageFileExtension, trimBlanks(v.extension)},
        {setting::InitialPosition, text(v.initialPosition)},
        {setting::SubsequentPositions, text(v.subsequentPositions)},
        {setting::WindowStyle, text(v.windowStyle)},
        {setting::WindowBorder, v.windowBorder ? QStringLiteral("1") : QStringLiteral("0")},
        {setting::OpacityLevel, text(v.opacity)},
        {setting::AutoSkin, v.autoSkin ? text(v.autoSkinCriterion) : QStringLiteral("-1")},
        {setting::PauseOnHover, v.pauseOnHover ? QStringLiteral("1") : QStringLiteral("0")},
        {setting::QuietWhenFullScreen, v.quietWhenFullScreen ? QStringLiteral("1") : QStringLiteral("0")},
        {setting::DialogScreen, v.pointerScreen ? QStringLiteral("1") : QStringLiteral("0")},
        {setting::StatusIcon, v.statusIcon ? QStringLiteral("1") : QStringLiteral("0")},
        {setting::BadgeShows, text(v.badgeShows)},
    };
}

bool writeOptions(const OptionsValues &values)
{
    return writeSettings(optionsWrites(values));
}

int colorItemIndex(const QString &stored)
{
    // Text that does not parse as a colour number selects the first row, and so does a number that
    // is not in the list.
    const std::optional<quint32> number = colorNumber(stored);
    if (!number)
        return 0;
    for (int i = 0; i < int(kColorItems.size()); ++i) {
        if (kColorItems[i].number == *number)
            return i;
    }
    return 0;
}

QColor colorOfNumber(quint32 number)
{
    // The tooltip number is tested first and takes the tooltip palette; any other number with the
    // system-colour bit takes the window colour, and the rest hold red in the low byte, then
    // green, then blue.
    if (number == kToolTipBackgroundColor)
        return QToolTip::palette().color(QPalette::ToolTipBase);
    if (number & kSystemColorBit)
        return QGuiApplication::palette().color(QPalette::Window);
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

int opacityAlpha(int percent)
{
    // For example, 50 per cent gives 127.5, which rounds to 128; 100 gives 255.
    return int(std::lround(percent * 255.0 / 100.0));
}

QString opacityCaption(int percent)
{
    return QStringLiteral("&Opacity: %1%").arg(percent);
}

bool colorControlsEnabled(int windowStyle)
{
    return windowStyle == 0;
}

bool subsequentPositionsEnabled(int initialPosition)
{
    return initialPosition != 0 && initialPosition != 3;
}

// Each character must be a digit or a control character: "7" is kept and "a" is dropped. The empty
// text of an arrow key passes, because the loop never runs.
bool secondsKeyKept(const QString &typedText)
{
    for (const QChar c : typedText) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7F; // Backspace, Delete, Tab, Ctrl+letter
        if (!control && !(u >= u'0' && u <= u'9'))
            return false;
    }
    return true;
}

} // namespace mailwick
