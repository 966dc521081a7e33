#pragma once

// A private X server with a reparenting window manager (openbox), for programs that a test
// starts and drives like a user: an active window, focus and frames as on a desktop.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace mailwick::test {

struct ManagedDisplay {
    QProcess server;
    QProcess manager;
    // The system environment with DISPLAY pointing at the private server (and no
    // QT_QPA_PLATFORM: a Qt program there takes X).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    static bool available(); // Xvfb, openbox, xprop present
    // screen: Xvfb's width x height x depth
    bool start(const QString &screen = QStringLiteral("1024x768x24"));
    ~ManagedDisplay();
};

} // namespace mailwick::test
