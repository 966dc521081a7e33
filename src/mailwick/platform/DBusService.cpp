#include "DBusService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QPointer>

#include <dlfcn.h>

namespace mailwick {

namespace {

QString cut(const QString &text, qsizetype length)
{
    return text.size() > length ? text.left(length) : text;
}

QString nameOrNothing(const QString &name, qsizetype length)
{
    return name.size() > length ? QString() : name;
}

// The bus library stops reading from the bus while more than 63 MB of received calls are
// alive, and starts again from the thread that frees the last of them. Qt's bus thread cannot
// be woken from the window thread, which frees the calls, so reading would stop for good and
// the calls behind would be lost. Waiting calls are few and their windows show little: let
// the library read on (the bus daemon still caps each message).
void keepReadingLargeCalls(const QDBusConnection &bus)
{
    using SetSize = void (*)(void *, long);
    // The library is loaded already, by Qt's bus module.
    if (auto setSize = reinterpret_cast<SetSize>(
            ::dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size")))
        setSize(bus.internalPointer(), 1L << 40);
}

} // namespace

BusRequest boundedRequest(const QString &SadrzajPoruke, const QString &strOd,
                          const QString &strPredmet, const QString &strZa,
                          const QString &strDatum, const QString &DatPoruka, qint32 opcija,
                          const QString &CustomSkin)
{
    return {cut(SadrzajPoruke, kMaxBusMessageText), cut(strOd, kMaxBusField),
            cut(strPredmet, kMaxBusField),           cut(strZa, kMaxBusField),
            cut(strDatum, kMaxBusField),             nameOrNothing(DatPoruka, kMaxBusPath),
            opcija,                                  nameOrNothing(CustomSkin, kMaxBusSkinName)};
}

DBusService::DBusService(RequestHandler onRequest, AboutHandler onAbout, QObject *parent)
    : QObject(parent), m_onRequest(std::move(onRequest)), m_onAbout(std::move(onAbout))
{
}

bool DBusService::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    keepReadingLargeCalls(bus);
    if (!bus.registerObject(QLatin1String(kDBusObjectPath), this,
                            QDBusConnection::ExportAllSlots))
        return false;
    return bus.registerService(QLatin1String(kDBusServiceName));
}

void DBusService::releaseName()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(kDBusServiceName));
    // A question to the bus itself: its answer comes behind every call the bus sent here
    // before it saw the release. (A call to this process's own name would not do: Qt answers
    // it within the process, ahead of calls still on their way in.)
    const QDBusMessage probe = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    QDBusPendingCallWatcher answered(bus.asyncCall(probe, 60000));
    QEventLoop wait;
    connect(&answered, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
    if (!answered.isFinished())
        wait.exec();
}

int DBusService::NovaPoruka(const QString &SadrzajPoruke, const QString &strOd,
                            const QString &strPredmet, const QString &strZa,
                            const QString &strDatum, const QString &DatPoruka, int opcija,
                            const QString &CustomSkin)
{
    setDelayedReply(true);
    // Made now: the call itself holds every argument as sent, however large.
    const QDBusMessage reply = message().createReply(1);
    QDBusConnection bus = connection();
    ++m_running;
    m_onRequest(boundedRequest(SadrzajPoruke, strOd, strPredmet, strZa, strDatum, DatPoruka, opcija,
                               CustomSkin),
                [self = QPointer<DBusService>(this), reply, bus]() mutable {
                    bus.send(reply);
                    if (self)
                        self->finishCall();
                });
    return 1;
}

void DBusService::AboutMailwick()
{
    setDelayedReply(true);
    const QDBusMessage reply = message().createReply();
    QDBusConnection bus = connection();
    ++m_running;
    m_onAbout([self = QPointer<DBusService>(this), reply, bus]() mutable {
        bus.send(reply);
        if (self)
            self->finishCall();
    });
}

void DBusService::finishCall()
{
    --m_running;
    emit callFinished();
}

} // namespace mailwick
