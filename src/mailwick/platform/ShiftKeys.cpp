/*
 * Tells the left Shift key from the right by asking the X server directly. For a keysym it
 * collects every keycode whose mapping holds that keysym in any column, then reads the server's
 * keymap bit vector and reports whether any of those keycodes is down. Each call makes two round
 * trips and frees both replies. Without an X11 connection, the fallback ignores the keysym and
 * gives the same combined Shift answer for either key.
 */
#include "ShiftKeys.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace mailwick {

namespace {

constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr xcb_keysym_t kShiftR = 0xffe2;

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::vector<xcb_keycode_t> keycodesOf(xcb_connection_t *c, xcb_keysym_t wanted)
{
    std::vector<xcb_keycode_t> codes;
    const xcb_setup_t *setup = xcb_get_setup(c);
    // For example, min_keycode 8 and max_keycode 255 give 248 keycodes, fetched in one request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    if (!reply)
        return codes;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < perCode; ++j) {
            if (syms[i * perCode + j] == wanted) {
                codes.push_back(xcb_keycode_t(setup->min_keycode + i));
                break;
            }
        }
    }
    std::free(reply);
    return codes;
}

bool anyDown(xcb_keysym_t keysym)
{
    xcb_connection_t *c = connection();
    if (!c)
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    const std::vector<xcb_keycode_t> codes = keycodesOf(c, keysym);
    xcb_query_keymap_reply_t *keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!keymap)
        return false;
    bool down = false;
    for (const xcb_keycode_t code : codes)
        down = down || (keymap->keys[code / 8] & (1 << (code % 8)));
    std::free(keymap);
    return down;
}

} // namespace

bool leftShiftDown()
{
    return anyDown(kShiftL);
}

bool rightShiftDown()
{
    return anyDown(kShiftR);
}

} // namespace mailwick
