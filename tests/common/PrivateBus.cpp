/*
 * Starts a dbus-daemon session bus for one test in one of three ways and records its address in
 * environment for the programs the test runs. start points activation at a folder of the test's
 * own, startWithSystemServices keeps the system's activation files, and startWithoutServices
 * writes a configuration that has none. Each way reads the address from the daemon's first line of
 * output, so a caller checks the returned bool before it uses environment or address(); after a
 * failure environment holds no bus address.
 */
#include "PrivateBus.h"

#include "X11Tools.h"

#include <QDir>
#include <QFile>

namespace mailwick::test {

bool PrivateBus::available()
{
    return haveTool(QStringLiteral("gdbus")) && haveTool(QStringLiteral("dbus-daemon"));
}

namespace {

// Starts the daemon in busEnvironment; environment becomes base with its address.
bool launch(PrivateBus &bus, const QProcessEnvironment &busEnvironment, const QProcessEnvironment &base)
{
    bus.daemon.setProcessEnvironment(busEnvironment);
    bus.daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // --print-address=1 writes the address and a newline on standard output, so waiting up to ten
    // seconds for that line is also the wait until the bus listens.
    if (!bus.daemon.waitForReadyRead(10000))
        return false;
    // Built from base and not from busEnvironment, so the variables meant for activated services
    // (XDG_DATA_HOME among them) stay out of the programs the test runs.
    bus.environment = base;
    bus.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromUtf8(bus.daemon.readLine().trimmed()));
    return true;
}

} // namespace

bool PrivateBus::start(const QString &dataHome, const QProcessEnvironment &forServices)
{
    QProcessEnvironment busEnvironment = QProcessEnvironment::systemEnvironment();
    busEnvironment.insert(forServices);
    busEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    // A data folder that does not exist hides the system's activation files, so the bus finds
    // services only under dataHome/dbus-1/services.
    busEnvironment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/nonexistent"));
    return launch(*this, busEnvironment, QProcessEnvironment::systemEnvironment());
}

bool PrivateBus::startWithoutServices(const QString &folder)
{
    QDir().mkpath(folder);
    const QString config = folder + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The session configuration without its service folders.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=" + folder.toUtf8() + "</listen>"
               "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
               "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
    // The file is closed before the daemon starts, so dbus-daemon reads the whole configuration.
    file.close();
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (!daemon.waitForReadyRead(10000))
        return false;
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(daemon.readLine().trimmed()));
    return true;
}

bool PrivateBus::startWithSystemServices(const QProcessEnvironment &base)
{
    // Daemon and programs share base, so every service the bus activates inherits the test's
    // display.
    return launch(*this, base, base);
}

QString PrivateBus::address() const
{
    return environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
}

PrivateBus::~PrivateBus()
{
    // Killed without a terminate step; waiting afterwards reaps the process before the QProcess
    // goes away.
    daemon.kill();
    daemon.waitForFinished();
}

QStringList novaPorukaCall(const QString &subject, const QString &messagePath)
{
    // The values after the method name are passed in this order; the empty strings go as empty
    // arguments, and messagePath stays empty unless given.
    return {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--timeout"),
            QStringLiteral("600"), QStringLiteral("--dest"), QStringLiteral("org.mailwick.Mailwick"),
            QStringLiteral("--object-path"), QStringLiteral("/ClassNewMail"), QStringLiteral("--method"),
            QStringLiteral("org.mailwick.ClassNewMail.NovaPoruka"), QString(), QStringLiteral("ann@example.org"),
            subject, QStringLiteral("bob@example.org"), QString(), messagePath, QStringLiteral("0"), QString()};
}

} // namespace mailwick::test
