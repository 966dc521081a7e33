#include "SessionBusClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

QString sessionBusAddress(const std::function<QString(const char *)> &environment,
                          const std::function<bool(const QString &)> &socketExists, uint uid)
{
    const QString address = environment("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && socketExists(runtime + QStringLiteral("/bus")))
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    const QString userBus = QStringLiteral("/run/user/%1/bus").arg(uid);
    if (socketExists(userBus))
        return QStringLiteral("unix:path=") + userBus;
    return {};
}

QString sessionBusAddress()
{
    return sessionBusAddress(
        [](const char *name) { return qEnvironmentVariable(name); },
        [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
        },
        ::getuid());
}

bool sendRequestToSession(const QString &busAddress, const BusRequest &request, QString *error)
{
    const QString name = QStringLiteral("mailwick-session");
    bool sent = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
        if (!bus.isConnected()) {
            *error = QStringLiteral("cannot reach the session bus at %1: %2")
                         .arg(busAddress, bus.lastError().message());
        } else if (const QDBusReply<void> started =
                       bus.interface()->startService(QLatin1String(kDBusServiceName));
                   !started.isValid()) {
            // Asked first, so that a service that cannot start is reported here instead of
            // being lost silently behind a call that expects no answer.
            *error = QStringLiteral("the notification service could not be started: %1")
                         .arg(started.error().message());
        } else {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QLatin1String(kDBusServiceName), QLatin1String(kDBusObjectPath),
                QLatin1String(kDBusInterface), QStringLiteral("NovaPoruka"));
            call << request.SadrzajPoruke << request.strOd << request.strPredmet << request.strZa
                 << request.strDatum << request.DatPoruka << request.opcija << request.CustomSkin;
            // send() asks for no reply: the filter goes on at once.
            if (!bus.send(call)) {
                *error = QStringLiteral("the request could not be sent: %1")
                             .arg(bus.lastError().message());
            } else {
                // The bus drops a message that waits for a service to start once its sender
                // has gone, and the service may be leaving just now: wait until the service
                // that holds the request has answered a ping sent after it.
                const QDBusMessage ping = QDBusMessage::createMethodCall(
                    QLatin1String(kDBusServiceName), QLatin1String(kDBusObjectPath),
                    QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
                const QDBusMessage pong = bus.call(ping, QDBus::Block, 60000);
                if (pong.type() == QDBusMessage::ErrorMessage) {
                    *error = QStringLiteral("the notification service did not answer: %1")
                                 .arg(pong.errorMessage());
                    QDBusConnection::disconnectFromBus(name);
                    return false;
                }
                sent = true;
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return sent;
}

} // namespace mailwick
