/*
 * Gets an account's password either from the keyring or from a shell command. The command runs on
 * the global thread pool, and its result reaches done queued on context's thread. If context is
 * destroyed in the meantime, the result is dropped.
 */
#include "AccountSecret.h"

#include "AccountKeyring.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>

namespace mailwick {

SecretResult passwordFromCommand(const QString &command)
{
    if (command.trimmed().isEmpty())
        return {false, {}, QStringLiteral("No password command is set")};
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // With no input, a command that asks for some reads end of file instead of waiting. Running it
    // through /bin/sh -c lets the command use shell syntax.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    // After 30 seconds the process is killed and given one more second to end.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return {false, {}, QStringLiteral("The password command did not finish")};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {false, {}, QStringLiteral("The password command exited with status %1").arg(process.exitCode())};
    const QByteArray out = process.readAllStandardOutput();
    // Only the first line counts, less a trailing carriage return: output of "pw", CR, LF, "x"
    // gives "pw".
    const qsizetype end = out.indexOf('\n');
    QString line = QString::fromUtf8(end < 0 ? out : out.left(end));
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty())
        return {false, {}, QStringLiteral("The password command printed no password")};
    return {true, line, {}};
}

void fetchSecret(const Account &account, QObject *context, std::function<void(const SecretResult &)> done)
{
    QPointer<QObject> guard(context);
    if (account.secretSource != SecretSource::Command)
        return readKeyringSecret(account, context, std::move(done));
    QThreadPool::globalInstance()->start([command = account.passwordCommand, guard, done] {
        const SecretResult result = passwordFromCommand(command);
        if (guard)
            QMetaObject::invokeMethod(guard.data(), [done, result] { done(result); }, Qt::QueuedConnection);
    });
}

} // namespace mailwick
