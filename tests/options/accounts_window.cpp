// The options window with the accounts' server and keyring played by files in the folder
// MAILWICK_FAKE_ACCOUNTS names, so that a test drives the Accounts dialog from outside:
// each Test appends "probe <host> <port> <user> <password> <certificate>" to probes and then
// waits for answer-<n> ("ok", "fail" or "certificate", then the message, the fingerprint and
// the problem, a line each); an OK appends "stored <id> <password>" to keyring.
#include "options/AccountsF.h"
#include "options/optionsF.h"
#include "windows/Accessibility.h"

#include <QApplication>
#include <QFile>
#include <QMetaObject>
#include <QThread>

using namespace mailwick;

namespace {

QString g_folder;

void append(const QString &name, const QString &line)
{
    QFile file(g_folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

ProbeResult fakeProbe(const Account &a, const QString &password)
{
    static std::atomic<int> count{0};
    const int n = ++count;
    append(QStringLiteral("probes"), QStringList{QStringLiteral("probe"), a.host, QString::number(a.port), a.user,
                                                 password, a.acceptedCertificate}.join(QLatin1Char(' ')));
    QFile answer(g_folder + QStringLiteral("/answer-%1").arg(n));
    for (int waited = 0; !answer.exists() && waited < 60000; waited += 20)
        QThread::msleep(20); // a server that answers when the test says so
    if (!answer.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("no answer"), {}, {}, {}, {}};
    const QStringList lines = QString::fromUtf8(answer.readAll()).split(QLatin1Char('\n'));
    ProbeResult result;
    result.ok = lines.value(0) == QLatin1String("ok");
    result.message = lines.value(1);
    if (lines.value(0) == QLatin1String("certificate")) {
        result.certificateFingerprint = lines.value(2);
        result.certificateProblem = lines.value(3);
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installAccessibleKinds();
    g_folder = qEnvironmentVariable("MAILWICK_FAKE_ACCOUNTS");
    AccountsSeams &seams = accountsSeams();
    seams.probe = fakeProbe;
    seams.storeSecret = [](const Account &a, const QString &password, QObject *context, SecretDone done) {
        append(QStringLiteral("keyring"), QStringLiteral("stored %1 %2").arg(a.id, password));
        QMetaObject::invokeMethod(context, [done] { done({true, {}, {}}); }, Qt::QueuedConnection);
    };
    seams.fetchSecret = [](const Account &, QObject *context, SecretDone done) {
        QMetaObject::invokeMethod(context, [done] { done({false, {}, QStringLiteral("The keyring is locked")}); },
                                  Qt::QueuedConnection);
    };
    seams.forgetSecret = [](const Account &a, QObject *context, SecretDone done) {
        append(QStringLiteral("keyring"), QStringLiteral("forgot %1").arg(a.id));
        QMetaObject::invokeMethod(context, [done] { done({true, {}, {}}); }, Qt::QueuedConnection);
    };
    optionsF *window = showOptions();
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    return app.exec();
}
