#pragma once

// The moment a new top-level window has been painted whole, seen from outside through the
// X server's DAMAGE extension: every window made after the watch starts is followed from its
// creation, and once it is mapped (with the wanted title, or any), the first moment every one of
// its pixels has been drawn at least once since is its first complete paint. A window that is
// mapped and painted later, or in parts, counts only when the last part is drawn.

#include "Figures.h"

#include <QByteArray>
#include <QString>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace mailwick::bench {

class PaintWatch {
public:
    PaintWatch()
    {
        m_c = xcb_connect(nullptr, nullptr);
        auto *version = xcb_damage_query_version_reply(m_c, xcb_damage_query_version(m_c, 1, 1), nullptr);
        m_damage = xcb_get_extension_data(m_c, &xcb_damage_id);
        m_ok = version && m_damage && m_damage->present;
        std::free(version);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, root, XCB_CW_EVENT_MASK, &mask);
        // Windows made before the watch (a dialog kept ready to show) are followed as well.
        if (auto *tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, root), nullptr)) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                follow(children[i]);
            std::free(tree);
        }
        xcb_flush(m_c);
    }
    ~PaintWatch() { xcb_disconnect(m_c); }
    bool ok() const { return m_ok; }

    // Forgets what was drawn so far: the next wait counts from windows mapped after now.
    void drain()
    {
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); // a round trip
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            if ((e->response_type & 0x7f) == XCB_CREATE_NOTIFY)
                follow(reinterpret_cast<xcb_create_notify_event_t *>(e)->window);
            std::free(e);
        }
        for (auto &[window, state] : m_windows)
            state.wanted = false;
    }

    // Waits for the first window titled so (any window for an empty title) to be painted
    // whole; false at the deadline.
    bool waitPainted(const QString &title, Clock::time_point deadline)
    {
        const int fd = xcb_get_file_descriptor(m_c);
        while (Clock::now() < deadline) {
            xcb_generic_event_t *e = xcb_poll_for_event(m_c);
            if (!e) {
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, 50);
                continue;
            }
            const bool done = handle(e, title);
            std::free(e);
            if (done)
                return true;
        }
        return false;
    }

private:
    struct State {
        xcb_damage_damage_t damage = 0;
        bool wanted = false;
        int width = 0, height = 0;
        std::vector<bool> drawn;
        long left = 0;
    };

    bool handle(xcb_generic_event_t *e, const QString &title)
    {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            follow(reinterpret_cast<xcb_create_notify_event_t *>(e)->window);
            xcb_flush(m_c);
        } else if (type == XCB_DESTROY_NOTIFY) {
            m_windows.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(e)->window);
        } else if (type == XCB_MAP_NOTIFY) {
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(e)->window;
            auto found = m_windows.find(window);
            if (found != m_windows.end() && (title.isEmpty() || titled(window, title)))
                return start(window, found->second);
        } else if (m_damage && type == m_damage->first_event + XCB_DAMAGE_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(e);
            auto found = m_windows.find(notify->drawable);
            if (found != m_windows.end() && found->second.wanted)
                return mark(found->second, notify->area);
        }
        return false;
    }

    void follow(xcb_window_t window)
    {
        State state;
        state.damage = xcb_generate_id(m_c);
        xcb_damage_create(m_c, state.damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        m_windows[window] = state;
    }

    bool start(xcb_window_t window, State &state)
    {
        auto *geometry = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr);
        if (!geometry)
            return false;
        state.wanted = true;
        state.width = geometry->width;
        state.height = geometry->height;
        std::free(geometry);
        state.drawn.assign(size_t(state.width) * size_t(state.height), false);
        state.left = long(state.drawn.size());
        return false;
    }

    bool mark(State &state, const xcb_rectangle_t &area)
    {
        for (int y = area.y; y < area.y + area.height && y < state.height; ++y) {
            for (int x = area.x; x < area.x + area.width && x < state.width; ++x) {
                if (x < 0 || y < 0)
                    continue;
                const size_t cell = size_t(y) * size_t(state.width) + size_t(x);
                if (!state.drawn[cell]) {
                    state.drawn[cell] = true;
                    --state.left;
                }
            }
        }
        return state.left <= 0;
    }

    bool titled(xcb_window_t window, const QString &title)
    {
        const QByteArray wanted = title.toUtf8();
        bool match = false;
        if (auto *p = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64),
                                             nullptr)) {
            match = QByteArray(static_cast<const char *>(xcb_get_property_value(p)), xcb_get_property_value_length(p))
                    == wanted;
            std::free(p);
        }
        return match;
    }

    xcb_connection_t *m_c = nullptr;
    const xcb_query_extension_reply_t *m_damage = nullptr;
    bool m_ok = false;
    std::map<xcb_window_t, State> m_windows;
};

} // namespace mailwick::bench
