#pragma once

// A session bus of the test's own that starts the built program from the activation file the
// build wrote, and the gdbus call a mail program makes on it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace mailwick::test {

struct PrivateBus {
    QProcess daemon;
    // The system environment with DBUS_SESSION_BUS_ADDRESS pointing at this bus.
    QProcessEnvironment environment;

    static bool available(); // dbus-daemon and gdbus present
    // dataHome: the folder whose dbus-1/services holds the activation file; the services the
    // bus starts get the variables of forServices besides the test's own.
    bool start(const QString &dataHome, const QProcessEnvironment &forServices = {});
    // A bus that starts the system's own services (the accessibility bus among them), it and
    // they running in base (a display of the test's own).
    bool startWithSystemServices(const QProcessEnvironment &base);
    // A bus that starts nothing at all, not even the system's services (a keyring, a prompter):
    // only what the test runs answers; folder holds its configuration.
    bool startWithoutServices(const QString &folder);
    QString address() const;
    ~PrivateBus();
};

// gdbus arguments of a NovaPoruka call from ann@example.org to bob@example.org.
QStringList novaPorukaCall(const QString &subject, const QString &messagePath = {});

} // namespace mailwick::test
