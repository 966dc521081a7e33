#include "AccountKeyring.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMetaObject>
#include <QObject>

#include <dlfcn.h>

namespace mailwick {

namespace {

const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");

QString shownName(const Account &account)
{
    return account.name.isEmpty() ? account.host : account.name;
}

// A Secret Service runs, or the bus would start one when asked.
bool secretServiceOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kSecretsName))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kSecretsName);
}

// The default collection is locked. Asked only of a running service: never starts one.
bool defaultCollectionLocked()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kSecretsName))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kSecretsName, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

QString absentProblem(const Account &account)
{
    return QStringLiteral("No keyring answers on the session bus: start one (gnome-keyring or "
                          "another Secret Service) to check %1").arg(shownName(account));
}

void later(QObject *context, std::function<void(const SecretResult &)> done, SecretResult result)
{
    QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
}

// libsecret (which QtKeychain loads) keeps one connection to the Secret Service and the
// session opened on it. A keyring daemon started anew knows neither, and every call would fail
// until the program ends: when another process answers for the service, the old connection is
// dropped first.
void forgetStaleService()
{
    static QString lastOwner;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString owner = bus.isConnected() && bus.interface() ? bus.interface()->serviceOwner(kSecretsName).value() : QString();
    if (owner.isEmpty() || owner == lastOwner)
        return;
    const bool changed = !lastOwner.isEmpty();
    lastOwner = owner;
    if (!changed)
        return;
    if (void *secret = ::dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
        if (auto *disconnect = reinterpret_cast<void (*)()>(::dlsym(secret, "secret_service_disconnect")))
            disconnect();
        ::dlclose(secret);
    }
}

// Never the plain file QtKeychain can write when no keyring answers.
template <typename Job>
Job *keyringJob(const Account &account)
{
    forgetStaleService();
    auto *job = new Job(QStringLiteral("Mailwick"));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account.id);
    return job;
}

// Runs the job; done gets its outcome on context's thread, the secret read for a read job.
template <typename Job>
void runJob(Job *job, const Account &account, QObject *context, std::function<void(const SecretResult &)> done)
{
    QObject::connect(job, &QKeychain::Job::finished, context, [account, done](QKeychain::Job *finished) {
        SecretResult result;
        if (finished->error() == QKeychain::NoError) {
            result.ok = true;
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                result.secret = read->textData();
        } else {
            result.problem = keyringProblem(account, finished->error(), finished->errorString());
        }
        done(result);
    });
    job->start();
}

} // namespace

QString keyringProblem(const Account &account, int error, const QString &errorText)
{
    if (!QDBusConnection::sessionBus().isConnected()
        || !QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecretsName)
        || error == QKeychain::NoBackendAvailable)
        return absentProblem(account);
    // A dismissed unlock reads as nothing found or as access denied, depending on the backend.
    if (error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser || defaultCollectionLocked())
        return QStringLiteral("The keyring is locked: unlock it to check %1").arg(shownName(account));
    if (error == QKeychain::EntryNotFound)
        return QStringLiteral("The keyring holds no password for %1: enter it in the account's "
                              "options").arg(shownName(account));
    return QStringLiteral("The keyring failed for %1: %2").arg(shownName(account), errorText);
}

void readKeyringSecret(const Account &account, QObject *context, std::function<void(const SecretResult &)> done)
{
    if (!secretServiceOnBus())
        return later(context, done, {false, {}, absentProblem(account)});
    runJob(keyringJob<QKeychain::ReadPasswordJob>(account), account, context, std::move(done));
}

void storeSecret(const Account &account, const QString &password, QObject *context,
                 std::function<void(const SecretResult &)> done)
{
    if (!secretServiceOnBus())
        return later(context, done, {false, {}, absentProblem(account)});
    auto *job = keyringJob<QKeychain::WritePasswordJob>(account);
    job->setTextData(password);
    runJob(job, account, context, std::move(done));
}

void forgetSecret(const Account &account, QObject *context, std::function<void(const SecretResult &)> done)
{
    if (!secretServiceOnBus())
        return later(context, done, {false, {}, absentProblem(account)});
    runJob(keyringJob<QKeychain::DeletePasswordJob>(account), account, context,
           [done](SecretResult result) {
               if (!result.ok && result.problem.startsWith(QLatin1String("The keyring holds no password")))
                   result = {true, {}, {}}; // nothing to take out
               done(result);
           });
}

} // namespace mailwick
