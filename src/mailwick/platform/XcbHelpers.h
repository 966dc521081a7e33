#pragma once

// Small pieces every xcb caller of the program uses: replies freed on their own, atoms asked
// for before they are needed, the first screen's root. Plain C++ and xcb.

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace mailwick::xcb {

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
Reply<T> reply(T *raw)
{
    return Reply<T>(raw, &std::free);
}

// An atom asked for at once and read when needed, so its round trip overlaps the others.
class Atom {
public:
    Atom(xcb_connection_t *c, const char *name, bool onlyIfExists)
        : m_c(c), m_cookie(xcb_intern_atom(c, onlyIfExists, uint16_t(std::strlen(name)), name))
    {
    }
    ~Atom()
    {
        if (m_pending)
            xcb_discard_reply(m_c, m_cookie.sequence);
    }
    Atom(const Atom &) = delete;
    Atom &operator=(const Atom &) = delete;
    xcb_atom_t get()
    {
        if (m_pending) {
            auto r = reply(xcb_intern_atom_reply(m_c, m_cookie, nullptr));
            m_atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            m_pending = false;
        }
        return m_atom;
    }

private:
    xcb_connection_t *m_c;
    xcb_intern_atom_cookie_t m_cookie;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    bool m_pending = true;
};

// The root window of the first screen; none when the server names no screen.
inline xcb_window_t rootOf(xcb_connection_t *c)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace mailwick::xcb
