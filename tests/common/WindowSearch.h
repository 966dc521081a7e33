#pragma once

// Finds a window by its exact title on the whole display, as a person or a tool looks for it:
// the root's children and, under a reparenting window manager, the clients inside their
// frames, mapped or not. For tests and benchmarks. Plain xcb.

#include "platform/XcbHelpers.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mailwick {

namespace windowsearch {

using xcb::Atom;
using xcb::reply;

// The atoms a search for a window by title reads its names with.
struct TitleAtoms {
    explicit TitleAtoms(xcb_connection_t *c) : netName(c, "_NET_WM_NAME", true), utf8(c, "UTF8_STRING", true) {}
    Atom netName;
    Atom utf8;
};

// Every window down to a few levels below the root, top of the stack first: the root's
// children and, under a reparenting window manager, the clients inside their frames.
inline std::vector<xcb_window_t> candidateWindows(xcb_connection_t *c, xcb_window_t root)
{
    std::vector<xcb_window_t> result;
    std::vector<xcb_window_t> level{root};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(level.size());
        for (xcb_window_t w : level)
            cookies.push_back(xcb_query_tree(c, w));
        std::vector<xcb_window_t> next;
        for (auto cookie : cookies) {
            auto tree = reply(xcb_query_tree_reply(c, cookie, nullptr));
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            for (int i = count - 1; i >= 0; --i)
                next.push_back(children[i]);
        }
        result.insert(result.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return result;
}

// Titles of all candidates, asked for in one round trip per property.
inline std::vector<std::string> titlesOf(xcb_connection_t *c, const std::vector<xcb_window_t> &windows,
                                  TitleAtoms &atoms)
{
    const xcb_atom_t netName = atoms.netName.get();
    const xcb_atom_t utf8 = atoms.utf8.get();
    std::vector<xcb_get_property_cookie_t> netCookies, plainCookies;
    for (xcb_window_t w : windows) {
        if (netName != XCB_ATOM_NONE)
            netCookies.push_back(xcb_get_property(c, 0, w, netName, utf8, 0, 256));
        plainCookies.push_back(xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256));
    }
    std::vector<std::string> titles(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        std::string net, plain;
        if (netName != XCB_ATOM_NONE) {
            if (auto p = reply(xcb_get_property_reply(c, netCookies[i], nullptr)))
                net.assign(static_cast<const char *>(xcb_get_property_value(p.get())),
                           size_t(xcb_get_property_value_length(p.get())));
        }
        if (auto p = reply(xcb_get_property_reply(c, plainCookies[i], nullptr)))
            plain.assign(static_cast<const char *>(xcb_get_property_value(p.get())),
                         size_t(xcb_get_property_value_length(p.get())));
        titles[i] = !net.empty() ? net : plain;
    }
    return titles;
}

inline std::optional<xcb_window_t> findTitled(xcb_connection_t *c, xcb_window_t root,
                                       const std::vector<std::string> &wanted, TitleAtoms &atoms)
{
    const std::vector<xcb_window_t> windows = candidateWindows(c, root);
    const std::vector<std::string> titles = titlesOf(c, windows, atoms);
    for (const std::string &title : wanted) {
        for (size_t i = 0; i < windows.size(); ++i) {
            if (titles[i] == title)
                return windows[i];
        }
    }
    return std::nullopt;
}

} // namespace windowsearch

// The window id of the first window with that exact title, if any, over a connection of the
// caller's, for one who asks often.
inline std::optional<uint32_t> findWindowTitled(xcb_connection_t *connection, std::string_view title)
{
    windowsearch::TitleAtoms atoms(connection);
    return windowsearch::findTitled(connection, xcb::rootOf(connection), {std::string(title)}, atoms);
}

// The same over a connection of its own.
inline std::optional<uint32_t> findWindowTitled(std::string_view title)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    std::optional<uint32_t> found;
    if (c && !xcb_connection_has_error(c))
        found = findWindowTitled(c, title);
    xcb_disconnect(c);
    return found;
}

} // namespace mailwick
