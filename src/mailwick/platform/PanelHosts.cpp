/*
 * Follows two kinds of panel host and emits changed() whenever either answer flips. The XEmbed
 * tray is the owner of the _NET_SYSTEM_TRAY_S<n> selection, watched on a private xcb connection
 * whose descriptor a QSocketNotifier reads. The StatusNotifier host comes from the
 * StatusNotifierWatcher on the session bus: its property, its owner changes and its register and
 * unregister signals. settled() is emitted once, after the first property reply, or queued at once
 * when there is no session bus. When the tray connection cannot be opened, m_tray is dropped and
 * xembedTray() stays false.
 */
#include "PanelHosts.h"

#include "XcbHelpers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <string>

namespace mailwick {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

// A connection of its own to the display: the root's structure events it asks for do not
// change what Qt's connection asks for.
struct PanelHosts::Tray {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;
    // The window owning the selection, or none while no tray runs.
    xcb_window_t owner = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Tray()
    {
        // The notifier goes first: it watches the descriptor that xcb_disconnect closes.
        notifier.reset();
        if (c)
            xcb_disconnect(c);
    }

    bool open()
    {
        int screenNumber = 0;
        // xcb_connect returns a connection object even when it fails, so c is set and the
        // destructor still disconnects it.
        c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c))
            return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps to the display's screen: ":0.1" gives screenNumber 1, one step. Fewer screens than
        // that fails.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
            return false;
        root = it.data->root;
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
        xcb::Atom selectionAtom(c, name.c_str(), false);
        xcb::Atom managerAtom(c, "MANAGER", false);
        selection = selectionAtom.get();
        manager = managerAtom.get();
        // A new tray manager says so to every client on the root window.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        findOwner();
        // Succeeds with no tray running as well; only a missing selection atom fails.
        return selection != XCB_ATOM_NONE;
    }

    void findOwner()
    {
        auto reply = xcb::reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
        owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        if (owner != XCB_WINDOW_NONE) {
            // Its window's end is the tray's end.
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, owner, XCB_CW_EVENT_MASK, &mask);
        }
        // Sends the event-mask requests now rather than when the next request happens to flush.
        xcb_flush(c);
    }

    // True when the tray came or went.
    bool readEvents()
    {
        const xcb_window_t before = owner;
        bool look = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            // The mask drops the bit set on events sent by another client, as a MANAGER
            // announcement is.
            switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                // The announcement counts only when its second word names this screen's tray
                // selection.
                look |= message->type == manager && message->data.data32[1] == selection;
                break;
            }
            case XCB_DESTROY_NOTIFY:
                look |= reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == owner;
                break;
            default:
                break;
            }
            std::free(event);
        }
        // On a broken connection the notifier stops and the tray counts as gone, so changed()
        // fires once and no more reads follow.
        if (xcb_connection_has_error(c)) {
            notifier.reset();
            owner = XCB_WINDOW_NONE;
        } else if (look) {
            findOwner();
        }
        // Compared with the owner before the loop, so several events in one read give at most one
        // changed().
        return owner != before;
    }
};

PanelHosts::PanelHosts(QObject *parent) : QObject(parent), m_tray(std::make_unique<Tray>())
{
    if (m_tray->open()) {
        m_tray->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_tray->c), QSocketNotifier::Read);
        connect(m_tray->notifier.get(), &QSocketNotifier::activated, this, [this] {
            if (m_tray->readEvents())
                emit changed();
        });
    } else {
        m_tray.reset();
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Queued so that slots connected after the constructor returns still get settled().
        QMetaObject::invokeMethod(this, &PanelHosts::setAnswered, Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QDBusServiceWatcher(kWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // An empty new owner means the watcher left the bus; any other owner is asked
                // afresh.
                if (newOwner.isEmpty())
                    setStatusNotifierHost(false);
                else
                    askWatcher();
            });
    bus.connect(kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostRegistered"),
                this, SLOT(hostRegistered()));
    bus.connect(kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostUnregistered"),
                this, SLOT(hostUnregistered()));
    askWatcher();
}

PanelHosts::~PanelHosts() = default;

bool PanelHosts::xembedTray() const
{
    return m_tray && m_tray->owner != XCB_WINDOW_NONE;
}

void PanelHosts::askWatcher()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Waits 5000 ms; an error or timeout counts as no host and still settles.
    auto *pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        // deleteLater, since the watcher is still inside its own finished signal.
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        setStatusNotifierHost(!reply.isError() && reply.value().variant().toBool());
        setAnswered();
    });
}

void PanelHosts::setAnswered()
{
    // Replies come again after every owner change or unregistration; settled() is only for the
    // first.
    if (m_answered)
        return;
    m_answered = true;
    emit settled();
}

void PanelHosts::hostRegistered()
{
    setStatusNotifierHost(true);
}

void PanelHosts::hostUnregistered()
{
    // Another host may remain.
    askWatcher();
}

void PanelHosts::setStatusNotifierHost(bool there)
{
    // changed() goes out only on a real change, not on every repeated answer.
    if (m_statusNotifierHost == there)
        return;
    m_statusNotifierHost = there;
    emit changed();
}

} // namespace mailwick
