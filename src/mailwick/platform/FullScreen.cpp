/*
 * Asks the X server, over Qt's own xcb connection, for the root window's _NET_ACTIVE_WINDOW and
 * then that window's _NET_WM_STATE list, and answers true only when the fullscreen atom is in the
 * list. A missing connection, atom, root window, property or reply gives false.
 */
#include "FullScreen.h"

#include "XcbHelpers.h"

#include <QGuiApplication>

namespace mailwick {

bool activeWindowFullScreen()
{
    // qGuiApp is null before a QGuiApplication exists, and the native interface is null off X11;
    // either way the answer is false.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    xcb::Atom activeAtom(c, "_NET_ACTIVE_WINDOW", true);
    xcb::Atom stateAtom(c, "_NET_WM_STATE", true);
    xcb::Atom fullScreenAtom(c, "_NET_WM_STATE_FULLSCREEN", true);
    const xcb_atom_t active = activeAtom.get();
    const xcb_atom_t state = stateAtom.get();
    const xcb_atom_t fullScreen = fullScreenAtom.get();
    const xcb_window_t root = xcb::rootOf(c);
    if (active == XCB_ATOM_NONE || state == XCB_ATOM_NONE || fullScreen == XCB_ATOM_NONE
        || root == XCB_WINDOW_NONE)
        return false;
    xcb_window_t window = XCB_WINDOW_NONE;
    // One 32-bit item of type WINDOW is read; a value shorter than one window id leaves window as
    // none.
    if (auto reply = xcb::reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr));
        reply && xcb_get_property_value_length(reply.get()) >= int(sizeof(xcb_window_t)))
        window = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    if (window == XCB_WINDOW_NONE)
        return false;
    auto reply = xcb::reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!reply)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes of value give 3 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == fullScreen)
            return true;
    }
    return false;
}

} // namespace mailwick
