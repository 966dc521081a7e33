/*
 * An empty or unset DISPLAY answers false without connecting; otherwise a connection is opened
 * only to test it and then dropped.
 */
#include "X11Display.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace mailwick {

bool displayReachable()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

} // namespace mailwick
