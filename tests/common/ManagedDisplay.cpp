#include "ManagedDisplay.h"

#include "X11Tools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace mailwick::test {

bool ManagedDisplay::available()
{
    return haveTool(QStringLiteral("Xvfb")) && haveTool(QStringLiteral("openbox"))
        && haveTool(QStringLiteral("xprop"));
}

bool ManagedDisplay::start(const QString &screen)
{
    // An explicit, unused display number: with -displayfd the server would walk the numbers
    // from 0 and unlink the sockets of the servers already running there. Two tests may pick
    // the same free number at once: the server whose pid is in the lock file has it.
    QString display;
    for (int n = 500; n < 600 && display.isEmpty(); ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
            || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-noreset")});
        if (!server.waitForStarted())
            return false;
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
        QElapsedTimer locking;
        locking.start();
        while (locking.elapsed() < 10000 && server.state() == QProcess::Running
               && !(lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == server.processId())) {
            lock.close();
            QTest::qWait(20);
        }
        if (server.state() == QProcess::Running && lock.isOpen()) {
            display = QStringLiteral(":%1").arg(n);
        } else {
            server.kill();
            server.waitForFinished();
        }
    }
    if (display.isEmpty())
        return false;
    environment.insert(QStringLiteral("DISPLAY"), display);
    // What runs here is an X client, whatever platform the test itself runs on.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The window manager needs the server to be listening already.
    QElapsedTimer clock;
    clock.start();
    while (runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("RESOURCE_MANAGER")},
                   environment).isEmpty()) {
        if (clock.elapsed() > 10000)
            return false;
        QTest::qWait(50);
    }
    manager.setProcessEnvironment(environment);
    manager.start(QStringLiteral("openbox"), {});
    // Managed once the window manager has announced itself on the root window.
    clock.restart();
    while (clock.elapsed() < 10000) {
        if (runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                    environment)
                .contains(QStringLiteral("window id")))
            return true;
        QTest::qWait(100);
    }
    return false;
}

ManagedDisplay::~ManagedDisplay()
{
    manager.kill();
    manager.waitForFinished();
    server.terminate(); // lets the server remove its lock and socket
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished();
    }
}

} // namespace mailwick::test
