#include "WindowSystem.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace mailwick {

void flushWindowSystem()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t *c = x11 ? x11->connection() : nullptr)
        xcb_flush(c);
}

} // namespace mailwick
