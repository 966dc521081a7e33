// A panel's StatusNotifierWatcher, as KDE's, waybar's or the AppIndicator extension bring it,
// on the session bus that DBUS_SESSION_BUS_ADDRESS names: status icons register their items
// with it, and it is their host (IsStatusNotifierHostRegistered is true). Each registration
// and each item that leaves the bus is one line on standard output ("registered SERVICE PATH",
// "unregistered SERVICE PATH"); the test reads the items themselves over the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QStringList>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit Watcher(const QDBusConnection &bus) : m_services(QString(), bus, QDBusServiceWatcher::WatchForUnregistration)
    {
        connect(&m_services, &QDBusServiceWatcher::serviceUnregistered, this, &Watcher::serviceGone);
    }

    QStringList registeredItems() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    // A service name (the item at /StatusNotifierItem) or an object path of the caller's.
    void RegisterStatusNotifierItem(const QString &serviceOrPath)
    {
        QString service = serviceOrPath;
        QString path = QStringLiteral("/StatusNotifierItem");
        if (serviceOrPath.startsWith(QLatin1Char('/'))) {
            service = message().service();
            path = serviceOrPath;
        }
        const QString item = service + path;
        if (m_items.contains(item))
            return;
        m_items.append(item);
        m_services.addWatchedService(service);
        say(QStringLiteral("registered %1 %2").arg(service, path));
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    void serviceGone(const QString &service)
    {
        for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
            const QString item = m_items[i];
            if (!item.startsWith(service + QLatin1Char('/')))
                continue;
            m_items.removeAt(i);
            say(QStringLiteral("unregistered %1 %2").arg(service, item.mid(service.size())));
            emit StatusNotifierItemUnregistered(item);
        }
        m_services.removeWatchedService(service);
    }

    QStringList m_items;
    QDBusServiceWatcher m_services;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher(bus);
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "sni_watcher: cannot own org.kde.StatusNotifierWatcher: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    // As a panel does: the host is there as soon as the watcher is.
    bus.registerService(QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid()));
    emit watcher.StatusNotifierHostRegistered();
    say(QStringLiteral("watching"));
    return app.exec();
}

#include "sni_watcher.moc"
