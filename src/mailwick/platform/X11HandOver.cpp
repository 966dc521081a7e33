/*
 * Finds a running process's window by title and posts it the hand-over message. Each call opens
 * its own connection, unless the caller passes one. Atom requests go out as soon as the atoms are
 * constructed and are read later, so their round trips overlap. The window tree is walked three
 * levels down, with one round trip per level. All titles are then fetched in one batch, and the
 * wanted titles are matched in priority order. The client message is sent as a checked request, so
 * the caller learns whether the target window still existed.
 */
#include "X11HandOver.h"

#include "XcbHelpers.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mailwick {

namespace {

using xcb::Atom;
using xcb::reply;
using xcb::rootOf;

// Owns one connection for the length of one call and disconnects it when the call's scope ends;
// ok() is false when the connection failed.
struct Connection {
    xcb_connection_t *c = nullptr;
    Connection() : c(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    bool ok() const { return c && !xcb_connection_has_error(c); }
};

// The atoms a search for a window by title reads its names with.
struct TitleAtoms {
    // With onlyIfExists set, an atom the server has never interned reads as XCB_ATOM_NONE instead
    // of being created.
    explicit TitleAtoms(xcb_connection_t *c) : netName(c, "_NET_WM_NAME", true), utf8(c, "UTF8_STRING", true) {}
    Atom netName;
    Atom utf8;
};

// Every window down to a few levels below the root, top of the stack first: the root's
// children and, under a reparenting window manager, the clients inside their frames.
std::vector<xcb_window_t> candidateWindows(xcb_connection_t *c, xcb_window_t root)
{
    std::vector<xcb_window_t> result;
    std::vector<xcb_window_t> level{root};
    // Depth 0 lists the root's children, such as window manager frames. Depth 1 reaches the
    // clients inside those frames, and depth 2 goes one level further.
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(level.size());
        // Every tree query of a level is sent before any reply is read, so a level costs one round
        // trip.
        for (xcb_window_t w : level)
            cookies.push_back(xcb_query_tree(c, w));
        std::vector<xcb_window_t> next;
        for (auto cookie : cookies) {
            auto tree = reply(xcb_query_tree_reply(c, cookie, nullptr));
            // A window destroyed after it was listed gets no reply and is skipped.
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            // The X server lists children from the bottom of the stacking order up; reading them
            // backwards puts the topmost first.
            for (int i = count - 1; i >= 0; --i)
                next.push_back(children[i]);
        }
        // The result is breadth-first, so all of one level precedes the next: a frame comes before
        // the client inside it.
        result.insert(result.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return result;
}

// Titles of all candidates, asked for in one round trip per property.
std::vector<std::string> titlesOf(xcb_connection_t *c, const std::vector<xcb_window_t> &windows,
                                  TitleAtoms &atoms)
{
    const xcb_atom_t netName = atoms.netName.get();
    const xcb_atom_t utf8 = atoms.utf8.get();
    std::vector<xcb_get_property_cookie_t> netCookies, plainCookies;
    for (xcb_window_t w : windows) {
        // When the server has no _NET_WM_NAME atom, no request is sent; the same test below keeps
        // netCookies from being indexed.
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
        // The UTF-8 name wins; the older WM_NAME is used only when the first is empty or missing.
        titles[i] = !net.empty() ? net : plain;
    }
    return titles;
}

std::optional<xcb_window_t> findTitled(xcb_connection_t *c, xcb_window_t root,
                                       const std::vector<std::string> &wanted, TitleAtoms &atoms)
{
    const std::vector<xcb_window_t> windows = candidateWindows(c, root);
    const std::vector<std::string> titles = titlesOf(c, windows, atoms);
    // The title order decides, not the stacking order. If both a "Bulletin Board" and an
    // "E-Mailwick" window exist, the "E-Mailwick" one is chosen. Among windows sharing a title,
    // the first in breadth-first, topmost-first order wins.
    for (const std::string &title : wanted) {
        for (size_t i = 0; i < windows.size(); ++i) {
            if (titles[i] == title)
                return windows[i];
        }
    }
    return std::nullopt;
}

} // namespace

bool displayReachable()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    return Connection().ok();
}

// Each call opens and closes a connection of its own.
std::optional<uint32_t> findWindowTitled(std::string_view title)
{
    Connection x;
    if (!x.ok())
        return std::nullopt;
    return findWindowTitled(x.c, title);
}

std::optional<uint32_t> findWindowTitled(xcb_connection_t *connection, std::string_view title)
{
    TitleAtoms atoms(connection);
    return findTitled(connection, rootOf(connection), {std::string(title)}, atoms);
}

bool postHandOverMessage(uint32_t token)
{
    Connection x;
    if (!x.ok())
        return false;
    TitleAtoms atoms(x.c);
    // With onlyIfExists false, the server creates the type atom if it is new, so the event always
    // carries a named type.
    Atom messageType(x.c, kHandOverMessageType, false);
    std::vector<std::string> wanted(std::begin(kHandOverTitles), std::end(kHandOverTitles));
    const std::optional<xcb_window_t> target = findTitled(x.c, rootOf(x.c), wanted, atoms);
    if (!target)
        return false;

    xcb_client_message_event_t event;
    // The whole fixed-size event is sent, so unused fields and padding go out as zeros.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the receiver read the data as 32-bit values; the first three carry the
    // message, the parameter and the token.
    event.format = 32;
    event.window = *target;
    event.type = messageType.get();
    event.data.data32[0] = kHandOverMessage;
    event.data.data32[1] = kHandOverParameter;
    event.data.data32[2] = token;
    // With an empty event mask, the X server delivers the event to the client that created the
    // target window. The checked request lets xcb_request_check below flush and wait for an error.
    xcb_void_cookie_t sent = xcb_send_event_checked(x.c, 0, *target, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char *>(&event));
    // A window that vanished in between gives an error: then nothing was delivered.
    auto error = reply(xcb_request_check(x.c, sent));
    // True means only that the server accepted the event, not that the receiver acted on it.
    return !error;
}

} // namespace mailwick
