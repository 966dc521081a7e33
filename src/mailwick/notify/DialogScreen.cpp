/*
 * Picks the dialogs' screen: the one under the pointer when asked and one is found, else the
 * primary screen.
 */
#include "DialogScreen.h"

#include "settings/Settings.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace mailwick {

QScreen *dialogScreen()
{
    // Reads the setting anew on each call.
    return dialogScreen(dialogOnPointerScreen());
}

QScreen *dialogScreen(bool onPointerScreen)
{
    if (onPointerScreen)
        if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace mailwick
