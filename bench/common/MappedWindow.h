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

inline bool isMapped(uint32_t window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    bool mapped = false;
    if (!xcb_connection_has_error(c)) {
        if (auto *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
            mapped = a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
        }
    }
    xcb_disconnect(c);
    return mapped;
}

// Polls until a window with the title is mapped; false at the deadline.
inline bool waitMapped(const QString &title, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        if (auto w = findWindowTitled(title); w && isMapped(*w))
            return true;
        QThread::usleep(500);
    }
    return false;
}

} // namespace mailwick::bench
