#pragma once

// Waiting, from outside, until a program's window is on the screen: what a user sees.

#include "platform/X11HandOver.h"

#include <QString>
#include <QThread>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>

namespace mailwick::bench {

using Clock = std::chrono::steady_clock;

inline bool isMapped(xcb_connection_t *c, uint32_t window)
{
    bool mapped = false;
    if (auto *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
        mapped = a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
    }
    return mapped;
}

// The benchmark's own connection, open for its whole run: an X server started for one run
// (Xvfb) resets whenever its last client leaves and then refuses the next program for a moment.
inline xcb_connection_t *displayConnection()
{
    static xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    return c;
}

// Polls until a window with the title is mapped; false at the deadline.
inline bool waitMapped(const QString &title, Clock::time_point deadline)
{
    xcb_connection_t *c = displayConnection();
    while (!xcb_connection_has_error(c) && Clock::now() < deadline) {
        if (auto w = findWindowTitled(c, title); w && isMapped(c, *w))
            return true;
        QThread::usleep(500);
    }
    return false;
}

} // namespace mailwick::bench
