#pragma once

// What a modern dialog shows, made before the window is: the request side reads the message
// file, the skins and the settings, and the window only draws this.

#include "ModernFade.h"
#include "ModernOpening.h"
#include "sound/SoundChoice.h"

#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QString>

#include <functional>

namespace mailwick {

// A field as its line shows it (decoded, the placeholder when empty, cut at 40 characters)
// and whole, for the tool tip and screen readers.
struct ShownField {
    QString shown;
    QString whole;
};

struct ModernView {
    ShownField sender;
    ShownField subject;
    ShownField recipients;
    QString date; // as shown to the character; the dialog does not show it

    // The message file the subject link opens and the alarm editor marks; empty for none.
    QString messagePath;
    bool trayPlugin = false; // a plug-in's notification: nothing to keep, Hide is off
    // Mark as Read of the message where it lives in the user's mail, offered only when set;
    // false with a one-line reason when it could not be marked.
    std::function<bool(QString *problem)> markRead;
    // The subject link of a message whose copy holds only its start: given the copy's path,
    // it calls open with the file to open (the whole message, fetched). Unset: the copy.
    std::function<void(const QString &copyPath, std::function<void(const QString &path)> open)> wholeMessage;

    ModernStyle style = ModernStyle::Beveled;
    QColor background;          // flat: the fill; invalid keeps the design colour
    QPixmap backgroundPicture;  // beveled: the skin's or the built-in picture
    bool border = false;
    QPixmap picture;            // the skin's picture, or the built-in mail picture
    QPixmap face;               // the sender's X-Face; null when the message has none

    ModernFade fade{255, 0};
    bool pauseOnHover = true;
    QPointer<QScreen> screen;   // the work area it opens on
    QDateTime arrival;          // for the picture's tool tip

    bool animationOn = false;   // PlayAnimation: an animated picture or a character
    bool animationPicture = false; // an animated picture follows the dialog
    QString characterPath;      // the character the animate button calls; empty for none

    // How it came to be, for whoever looks at it: the request's skin and the automatic one
    // ("-" for none) and what its arrival played.
    QString skinName;
    QString autoSkinName;
    SoundChoice sound;
};

} // namespace mailwick
