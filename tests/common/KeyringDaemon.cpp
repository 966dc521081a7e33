/*
 * Starts a gnome-keyring-daemon with only its secrets component on a given session bus, inside a
 * folder of its own, and talks to it through the gdbus command-line tool. start blocks until the
 * default collection answers over the bus. lockDefault locks that collection, and stop ends the
 * daemon. Both rely on start having run first, since start and stop share the daemon process
 * member.
 */
#include "KeyringDaemon.h"

#include "X11Tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace mailwick::test {

namespace {

// Runs gdbus for at most 10 seconds; a timeout or a nonzero exit gives false and leaves out
// untouched.
bool gdbus(const QProcessEnvironment &environment, const QStringList &arguments, QString *out = nullptr)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("gdbus"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(tool.readAllStandardOutput());
    return true;
}

// Reading the default collection's Locked property succeeds only once the daemon owns the secrets
// name and has a default collection, so a successful read serves as the readiness test.
bool defaultCollectionAnswers(const QProcessEnvironment &environment)
{
    return gdbus(environment, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                               QStringLiteral("org.freedesktop.secrets"), QStringLiteral("--object-path"),
                               QStringLiteral("/org/freedesktop/secrets/aliases/default"), QStringLiteral("--method"),
                               QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                               QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
}

} // namespace

bool KeyringDaemon::available()
{
    return haveTool(QStringLiteral("gnome-keyring-daemon")) && haveTool(QStringLiteral("gdbus"));
}

bool KeyringDaemon::start(const QProcessEnvironment &busEnvironment, const QString &folder, const QString &password)
{
    QProcessEnvironment environment = busEnvironment;
    for (const char *sub : {"data", "runtime"})
        QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub));
    // XDG base directory rules expect the runtime folder to be private to its owner, so it gets
    // owner read, write and search only.
    QFile::setPermissions(folder + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Data, runtime and HOME all point into the folder, keeping the keyring's files out of the
    // real user's; the bus address still comes from busEnvironment.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("HOME"), folder);
    daemon.setProcessEnvironment(environment);
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The password on standard input, never on the command line.
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!daemon.waitForStarted())
        return false;
    // With --unlock the daemon reads the password from standard input; closing the write channel
    // ends that input.
    daemon.write(password.toUtf8());
    daemon.waitForBytesWritten(5000);
    daemon.closeWriteChannel();
    QElapsedTimer waited;
    waited.start();
    // Polls every 100 ms for up to 15 seconds. A daemon that exits early fails at once instead of
    // waiting out the time.
    while (waited.elapsed() < 15000) {
        if (daemon.state() != QProcess::Running)
            return false;
        // Probes with busEnvironment, which carries the same bus address the daemon was given.
        if (defaultCollectionAnswers(busEnvironment))
            return true;
        QThread::msleep(100); // the daemon's start-up, not a timer under test
    }
    return false;
}

bool KeyringDaemon::lockDefault(const QProcessEnvironment &busEnvironment)
{
    QString out;
    // Service.Lock answers with the objects it locked. Success needs gdbus to succeed and its
    // output to name some object under /org/freedesktop/secrets/.
    return gdbus(busEnvironment, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                  QStringLiteral("org.freedesktop.secrets"), QStringLiteral("--object-path"),
                                  QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("--method"),
                                  QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                                  QStringLiteral("['/org/freedesktop/secrets/aliases/default']")}, &out)
        && out.contains(QLatin1String("/org/freedesktop/secrets/"));
}

void KeyringDaemon::stop()
{
    if (daemon.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills only if the daemon is still running after 5 seconds.
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) {
        daemon.kill();
        daemon.waitForFinished();
    }
}

} // namespace mailwick::test
