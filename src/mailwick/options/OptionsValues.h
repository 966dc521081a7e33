#pragma once

// What the options dialog shows, as plain values: read from the settings, written back in
// one go, and the small rules its controls follow.

#include "records/Clock.h"
#include "settings/Settings.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace mailwick {

struct ColorItem {
    const char *caption;
    quint32 number;
};

// The colour list, in its order; the first item is the default.
inline constexpr std::array<ColorItem, 4> kColorItems{{
    {"<Default>", 0x80000018u},
    {"Red", 0x8080FFu},
    {"Blue", 0xFF80FFu},
    {"Green", 0xC0C0u},
}};

// The list items of each drop-down list; an item's position is the stored value.
QStringList windowStyleItems();
QStringList initialPositionItems();
QStringList subsequentPositionItems();
QStringList autoSkinItems();

// What an empty settings file shows: the table's defaults.
struct OptionsValues {
    int colorItem = 0;
    bool timeOut = false;
    QString seconds = QString::number(setting::TimeOut.offered);
    bool vocalize = false;
    long long soundLevel = 0; // kept as read, so that apply does not change a stored level
    bool animate = false;
    QString extension = QString::fromLatin1(setting::MessageFileExtension.fallback);
    int windowStyle = setting::WindowStyle.fallback;
    bool windowBorder = setting::WindowBorder.fallback == 1;
    int initialPosition = setting::InitialPosition.fallback;
    int subsequentPositions = setting::SubsequentPositions.fallback;
    int opacity = setting::OpacityLevel.fallback;
    bool autoSkin = setting::AutoSkin.fallback >= 0;
    int autoSkinCriterion = 0; // the first criterion, shown while off
    bool pauseOnHover = setting::PauseOnHover.fallback != 0;
    bool quietWhenFullScreen = setting::QuietWhenFullScreen.fallback == 1;
    bool pointerScreen = setting::DialogScreen.fallback == 1;
    bool statusIcon = setting::StatusIcon.fallback != 0;
    int badgeShows = setting::BadgeShows.fallback; // a position in badgeShowsItems
    // The user's autostart entry is there; not a plain setting either: apply writes or removes
    // the entry only when the user changed this.
    bool startWithSession = false;
    // In a quiet time now; not one of the plain settings: apply starts or ends the quiet time
    // only when the user changed this.
    bool quietNow = false;
};

// What the status icon's badge counts, by BadgeShows.
QStringList badgeShowsItems();

// The settings as the dialog shows them, and whether a quiet time runs at the clock's time; a
// stored list position outside its list reads as the row's default.
OptionsValues readOptions(const Clock &clock = systemClock());

// What apply writes, in the order it writes it.
QList<SettingWrite> optionsWrites(const OptionsValues &values);
// All of them in one write; false when the settings file could not be written (none changed).
[[nodiscard]] bool writeOptions(const OptionsValues &values);

// The row of the colour list that a stored colour selects: the item whose number it equals,
// else the first.
int colorItemIndex(const QString &stored);
// The colour a colour number paints; system colours come from the desktop's palette.
QColor colorOfNumber(quint32 number);

// Opacity per cent to window alpha (0 to 255), rounded.
int opacityAlpha(int percent);
QString opacityCaption(int percent);

// Enable rules.
bool colorControlsEnabled(int windowStyle);            // only for "Flat"
bool subsequentPositionsEnabled(int initialPosition); // not over the previous window or centred

// The seconds box takes digits and Backspace; any other typed character is dropped. Keys that
// type nothing (arrows, Delete, shortcuts) pass.
bool secondsKeyKept(const QString &typedText);

} // namespace mailwick
