#include "DBusService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPointer>

namespace mailwick {

DBusService::DBusService(RequestHandler onRequest, AboutHandler onAbout, QObject *parent)
    : QObject(parent), m_onRequest(std::move(onRequest)), m_onAbout(std::move(onAbout))
{
}

bool DBusService::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QLatin1String(kDBusObjectPath), this,
                            QDBusConnection::ExportAllSlots))
        return false;
    return bus.registerService(QLatin1String(kDBusServiceName));
}

int DBusService::NovaPoruka(const QString &SadrzajPoruke, const QString &strOd,
                            const QString &strPredmet, const QString &strZa,
                            const QString &strDatum, const QString &DatPoruka, int opcija,
                            const QString &CustomSkin)
{
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    ++m_running;
    m_onRequest({SadrzajPoruke, strOd, strPredmet, strZa, strDatum, DatPoruka, opcija, CustomSkin},
                [self = QPointer<DBusService>(this), call, bus]() mutable {
                    bus.send(call.createReply(1));
                    if (self)
                        self->finishCall();
                });
    return 1;
}

void DBusService::AboutMailwick()
{
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    ++m_running;
    m_onAbout([self = QPointer<DBusService>(this), call, bus]() mutable {
        bus.send(call.createReply());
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
