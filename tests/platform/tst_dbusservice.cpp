// The request object on a private session bus, started by the bus from the activation file
// and called by a real client.
#include "TestEnvironment.h"
#include "X11Tools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

using namespace mailwick::test;

namespace {

const QString kClassicTitle = QStringLiteral("You've got mail!");

QStringList novaPorukaCall(const QString &subject)
{
    return {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--timeout"),
            QStringLiteral("600"), QStringLiteral("--dest"), QStringLiteral("org.mailwick.Mailwick"),
            QStringLiteral("--object-path"), QStringLiteral("/ClassNewMail"), QStringLiteral("--method"),
            QStringLiteral("org.mailwick.ClassNewMail.NovaPoruka"), QString(), QStringLiteral("ann@example.org"),
            subject, QStringLiteral("bob@example.org"), QString(), QString(), QStringLiteral("0"), QString()};
}

QByteArray callOutput(QProcess &call)
{
    return "exit " + QByteArray::number(call.exitCode()) + ": " + call.readAllStandardOutput()
           + call.readAllStandardError();
}

bool hasFinished(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(10000);
}

} // namespace

class DBusServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !haveTool(QStringLiteral("xdotool"))
            || !haveTool(QStringLiteral("gdbus")) || !haveTool(QStringLiteral("dbus-daemon")))
            QSKIP("needs an X server, xdotool, gdbus and dbus-daemon");
        // A bus of our own that finds the activation file the build wrote.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral(MAILWICK_BUILD_SHARE));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/nonexistent"));
        m_bus.setProcessEnvironment(env);
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForReadyRead(10000));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_bus.readLine().trimmed()));
    }
    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void callsAnswerWhenTheirOwnWindowCloses()
    {
        QProcess firstCall, secondCall;
        firstCall.setProcessEnvironment(m_env);
        secondCall.setProcessEnvironment(m_env);
        firstCall.start(QStringLiteral("gdbus"), novaPorukaCall(QStringLiteral("first")));
        QVERIFY(firstCall.waitForStarted());
        const QStringList one = waitForWindows(kClassicTitle, 1);
        QVERIFY2(one.size() == 1, "the bus did not start the program, or it showed no dialog");
        secondCall.start(QStringLiteral("gdbus"), novaPorukaCall(QStringLiteral("second")));
        QVERIFY(secondCall.waitForStarted());
        const QStringList both = waitForWindows(kClassicTitle, 2);
        QCOMPARE(both.size(), 2);
        const QString firstWindow = one.first();
        const QString secondWindow = both.contains(firstWindow) && both.first() == firstWindow
                                         ? both.last() : both.first();
        QVERIFY(firstWindow != secondWindow);

        // Neither has answered while its window is open.
        QVERIFY2(!firstCall.waitForFinished(300), callOutput(firstCall).constData());
        QVERIFY2(secondCall.state() == QProcess::Running, callOutput(secondCall).constData());

        // Closing the earlier window answers the earlier call, though a later one still waits.
        QVERIFY(pressUntilClosed(firstWindow, QStringLiteral("Return")));
        QVERIFY(hasFinished(firstCall));
        QCOMPARE(firstCall.readAllStandardOutput().trimmed(), QByteArray("(1,)"));
        QVERIFY(secondCall.state() == QProcess::Running);

        QVERIFY(pressUntilClosed(secondWindow, QStringLiteral("Return")));
        QVERIFY(hasFinished(secondCall));
        QCOMPARE(secondCall.readAllStandardOutput().trimmed(), QByteArray("(1,)"));
    }

    void cleanup()
    {
        // A failed case must not leave dialogs open that keep the server from leaving.
        for (const QString &window : windowsTitled(kClassicTitle))
            pressUntilClosed(window, QStringLiteral("Return"));
    }

    void introspectionMatchesTheInterfaceFile()
    {
        QFile xml(QStringLiteral(MAILWICK_INTERFACE_XML));
        QVERIFY(xml.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(xml.readAll());
        QStringList names;
        const QRegularExpression argument(QStringLiteral("<arg name=\"(\\w+)\" type=\"(\\w)\" direction=\"in\"/>"));
        for (auto it = argument.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            names << m.captured(2) + QLatin1Char(' ') + m.captured(1);
        }
        QCOMPARE(names.size(), 8);
        // Starts the service again if it has left.
        const QString live = runTool(QStringLiteral("gdbus"),
                                     {QStringLiteral("introspect"), QStringLiteral("--session"),
                                      QStringLiteral("--dest"), QStringLiteral("org.mailwick.Mailwick"),
                                      QStringLiteral("--object-path"), QStringLiteral("/ClassNewMail")},
                                     m_env);
        QString flat = live;
        flat.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        QVERIFY2(flat.contains(QStringLiteral("NovaPoruka(in ") + names.join(QStringLiteral(", in "))
                               + QStringLiteral(", out i")),
                 qPrintable(live));
        QVERIFY2(flat.contains(QStringLiteral("AboutMailwick();")), qPrintable(live));
    }

    void serverLeavesWhenIdle()
    {
        const auto owned = [this] {
            return runTool(QStringLiteral("gdbus"),
                           {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                            QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                            QStringLiteral("org.mailwick.Mailwick")},
                           m_env);
        };
        QElapsedTimer clock;
        clock.start();
        while (owned() == QStringLiteral("(true,)") && clock.elapsed() < 30000)
            QTest::qWait(250);
        QCOMPARE(owned(), QStringLiteral("(false,)"));
    }

private:
    QProcess m_bus;
    QProcessEnvironment m_env;
};

MAILWICK_TEST_MAIN(DBusServiceTest)
#include "tst_dbusservice.moc"
