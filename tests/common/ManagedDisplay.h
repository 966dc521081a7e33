#pragma once

// A private X server with a reparenting window manager (openbox), for programs that a test
// starts and drives like a user: an active window, focus and frames as on a desktop.

#include <QProcess>
#include <QProcessEnvironment>

namespace mailwick::test {

struct ManagedDisplay {
    QProcess server;
    QProcess manager;
    // The system environment with DISPLAY pointing at the private server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    static bool available(); // Xvfb, openbox, xprop present
    bool start();
    ~ManagedDisplay();
};

} // namespace mailwick::test
