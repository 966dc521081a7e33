#pragma once

// gnome-keyring's Secret Service on a test's private session bus, with a keyring of its own
// (its own data and runtime folders), unlocked with a known password or left locked.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace mailwick::test {

struct KeyringDaemon {
    QProcess daemon;

    static bool available(); // gnome-keyring-daemon present
    // busEnvironment: has the bus's address; folder: where the keyring and its sockets live.
    // Returns once the service answers on the bus.
    bool start(const QProcessEnvironment &busEnvironment, const QString &folder, const QString &password);
    // Locks the default collection through the Secret Service's own Lock call.
    static bool lockDefault(const QProcessEnvironment &busEnvironment);
    void stop();
    ~KeyringDaemon() { stop(); }
};

} // namespace mailwick::test
