/*
 * Both functions reach the X server through the xcb connection Qt already holds, so they do
 * nothing when the application runs away from X11 or the window has no native id yet.
 */
#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace mailwick {

namespace {

xcb_connection_t *x11Connection()
{
    // The X11 native interface is null on any other platform, so no xcb call is made there.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void flushWindowSystem()
{
    if (xcb_connection_t *c = x11Connection())
        xcb_flush(c);
}

void keepPictureWhenCovered(const QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    // internalWinId gives 0 when no native window has been created yet, and this does not create
    // one.
    const WId id = window ? window->internalWinId() : 0;
    if (!c || !id)
        return;
    const uint32_t value = XCB_BACKING_STORE_WHEN_MAPPED;
    // The change is only queued; it reaches the server at the next flush.
    xcb_change_window_attributes(c, xcb_window_t(id), XCB_CW_BACKING_STORE, &value);
}

} // namespace mailwick
