#pragma once

// A dialog's first whole paint seen from outside: what the X server shows in a rectangle of
// the screen, read over a connection of its own, until it is the picture of a settled dialog.

#include "Figures.h"

#include <QByteArray>
#include <QRect>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace mailwick::bench {

// What the X server shows in a rectangle of the screen, read over a connection of its own.
class ScreenArea {
public:
    ScreenArea() : m_c(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(m_c))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~ScreenArea() { xcb_disconnect(m_c); }
    bool usable() const { return m_root != 0; }
    QByteArray grab(const QRect &area) const
    {
        QByteArray pixels;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        if (reply) {
            pixels = QByteArray(reinterpret_cast<const char *>(xcb_get_image_data(reply)),
                                xcb_get_image_data_length(reply));
            std::free(reply);
        }
        return pixels;
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
};

// Looks at the dialog's place from outside, the way a user sees it, until it shows the whole
// picture of a settled dialog: a window mapped but not yet drawn, or drawn before its skin or
// texts are set, does not count.
class PaintWatcher {
public:
    PaintWatcher(const QRect &area, QByteArray whole) : m_area(area), m_whole(std::move(whole))
    {
        m_thread = std::thread([this] {
            ScreenArea screen;
            while (!m_stop && screen.usable()) {
                if (screen.grab(m_area) == m_whole) {
                    m_at = Clock::now().time_since_epoch().count();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
    }
    ~PaintWatcher() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool seen() const { return m_at.load() != 0; }
    Clock::time_point at() const { return Clock::time_point(Clock::duration(m_at.load())); }

private:
    QRect m_area;
    QByteArray m_whole;
    std::atomic<bool> m_stop{false};
    std::atomic<Clock::time_point::rep> m_at{0};
    std::thread m_thread;
};

} // namespace mailwick::bench
