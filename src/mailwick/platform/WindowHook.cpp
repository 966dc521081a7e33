#include "WindowHook.h"

#include "X11HandOver.h"
#include "XcbHelpers.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <vector>

namespace mailwick {

namespace {

std::function<void(uint32_t)> &handOverHandler()
{
    static std::function<void(uint32_t)> handler;
    return handler;
}

class HandOverFilter : public QAbstractNativeEventFilter {
public:
    std::vector<QPointer<QWidget>> windows;
    xcb_atom_t messageType = XCB_ATOM_NONE;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || messageType == XCB_ATOM_NONE)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (client->type != messageType || client->format != 32
            || client->data.data32[0] != kHandOverMessage)
            return false;
        for (const QPointer<QWidget> &w : windows) {
            if (w && w->internalWinId() == client->window) {
                // The request opens a window of its own and may wait: run it from the loop,
                // after this event is done.
                QTimer::singleShot(0, qApp, [token = client->data.data32[2]] {
                    if (handOverHandler())
                        handOverHandler()(token);
                });
                return true;
            }
        }
        return false;
    }
};

HandOverFilter *filter()
{
    static HandOverFilter *instance = [] {
        auto *f = new HandOverFilter;
        if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                : nullptr) {
            if (xcb_connection_t *c = x11->connection())
                f->messageType = xcb::Atom(c, kHandOverMessageType, false).get();
        }
        // Only X11 delivers hand-over messages; elsewhere the filter stays idle.
        if (f->messageType != XCB_ATOM_NONE)
            qGuiApp->installNativeEventFilter(f);
        return f;
    }();
    return instance;
}

} // namespace

void setHandOverHandler(std::function<void(uint32_t)> handler)
{
    handOverHandler() = std::move(handler);
}

void installHook(QWidget *window)
{
    if (!window || isHooked(window))
        return;
    HandOverFilter *f = filter();
    window->winId(); // the X window must exist to be found, even while hidden
    std::erase_if(f->windows, [](const QPointer<QWidget> &w) { return w.isNull(); });
    f->windows.emplace_back(window);
}

void removeHook(QWidget *window)
{
    std::erase_if(filter()->windows,
                  [window](const QPointer<QWidget> &w) { return w.isNull() || w == window; });
}

bool isHooked(const QWidget *window)
{
    for (const QPointer<QWidget> &w : filter()->windows) {
        if (w == window)
            return true;
    }
    return false;
}

} // namespace mailwick
