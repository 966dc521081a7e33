// The request object on a private session bus, started by the bus from the activation file
// and called by a real client.
#include "TestEnvironment.h"
#include "PrivateBus.h"
#include "X11Tools.h"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

using namespace mailwick::test;

namespace {

const QString kClassicTitle = QStringLiteral("You've got mail!");

QByteArray callOutput(QProcess &call)
{
    return "exit " + QByteArray::number(call.exitCode()) + ": " + call.readAllStandardOutput()
           + call.readAllStandardError();
}

QDBusMessage novaPorukaMessage(const QString &subject, const QString &messageText = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.mailwick.Mailwick"), QStringLiteral("/ClassNewMail"),
        QStringLiteral("org.mailwick.ClassNewMail"), QStringLiteral("NovaPoruka"));
    call << messageText << QStringLiteral("ann@example.org") << subject
         << QStringLiteral("bob@example.org") << QString() << QString() << 0 << QString();
    return call;
}

// Every answer is the result or a named error of the service, never a lost call.
QString lostOrWrong(const QList<QDBusPendingCall> &calls)
{
    for (const QDBusPendingCall &call : calls) {
        const QDBusMessage reply = call.reply();
        if (reply.type() != QDBusMessage::ReplyMessage
            || reply.arguments().value(0).toInt() != 1)
            return reply.errorName() + QLatin1Char(' ') + reply.errorMessage();
    }
    return {};
}

bool allFinished(const QList<QDBusPendingCall> &calls)
{
    return std::all_of(calls.cbegin(), calls.cend(),
                       [](const QDBusPendingCall &c) { return c.isFinished(); });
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
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !haveTool(QStringLiteral("xdotool")) || !PrivateBus::available())
            MAILWICK_SKIP_MISSING("needs an X server, xdotool, gdbus and dbus-daemon");
        // A bus of our own that finds the activation file the build wrote. The service it
        // starts counts its idle time in tenths of a second, so the tests of its leaving do
        // not sit through the real five seconds.
        QProcessEnvironment forService;
        forService.insert(QStringLiteral("MAILWICK_TEST_IDLE_TICK_MS"), QStringLiteral("100"));
        QVERIFY(m_bus.start(QStringLiteral(MAILWICK_BUILD_SHARE), forService));
        m_env = m_bus.environment;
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
        QVERIFY(waitUntilServiceLeft());
    }

    // A call far larger than anything shown, sent while the bus still has to start the
    // service, and a crowd of large calls while the service idles towards leaving: each ends
    // with a window and its answer.
    void largeCallsAreEachAnswered()
    {
        QVERIFY(waitUntilServiceLeft());
        QDBusConnection bus = QDBusConnection::connectToBus(
            m_env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("large"));
        QVERIFY(bus.isConnected());
        constexpr int kTimeout = 600000;

        QList<QDBusPendingCall> huge{
            bus.asyncCall(novaPorukaMessage(QString(36'000'000, QChar(0xE9))), kTimeout)};
        const QStringList first = waitForWindows(kClassicTitle, 1);
        QVERIFY2(first.size() == 1, qPrintable(lostOrWrong(huge)));
        QVERIFY(pressUntilClosed(first.first(), QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(allFinished(huge), 20000);
        QCOMPARE(lostOrWrong(huge), QString());

        QList<QDBusPendingCall> crowd;
        const QString twoMegabytes(2 * 1024 * 1024, QLatin1Char('s'));
        for (int i = 0; i < 40; ++i)
            crowd.append(bus.asyncCall(novaPorukaMessage(QString::number(i) + twoMegabytes), kTimeout));
        closeUntilAnswered(crowd);
        QCOMPARE(lostOrWrong(crowd), QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("large"));
    }

    // Calls made all at once (500 with MAILWICK_STRESS=1): each opens its window, once, and
    // each is answered when its window closes.
    void crowdOfCallsAtOnce()
    {
        const int total = qEnvironmentVariableIntValue("MAILWICK_STRESS") ? 500 : 60;
        QDBusConnection bus = QDBusConnection::connectToBus(
            m_env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("crowd"));
        QVERIFY(bus.isConnected());
        QList<QDBusPendingCall> crowd;
        for (int i = 0; i < total; ++i)
            crowd.append(bus.asyncCall(novaPorukaMessage(QStringLiteral("c%1").arg(i)), 600000));
        QElapsedTimer clock;
        clock.start();
        while (windowsTitled(kClassicTitle).size() < total && clock.elapsed() < 240000)
            QTest::qWait(500);
        QTest::qWait(500);
        QCOMPARE(windowsTitled(kClassicTitle).size(), total);
        QVERIFY(!std::any_of(crowd.cbegin(), crowd.cend(), [](const QDBusPendingCall &c) { return c.isFinished(); }));
        closeUntilAnswered(crowd);
        QCOMPARE(lostOrWrong(crowd), QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("crowd"));
    }

private:
    // Closes the open dialogs with Return until every call has its answer. A key may reach
    // another of the piled-up windows than the one asked for, so count the answers, not the
    // presses.
    static void closeUntilAnswered(const QList<QDBusPendingCall> &calls)
    {
        QElapsedTimer clock;
        clock.start();
        while (!allFinished(calls) && clock.elapsed() < 300000) {
            const QStringList open = windowsTitled(kClassicTitle);
            if (open.isEmpty())
                QTest::qWait(200);
            for (const QString &window : open)
                pressKey(window, QStringLiteral("Return"));
            QTest::qWait(50);
        }
        QTRY_VERIFY_WITH_TIMEOUT(allFinished(calls), 20000);
    }

    bool waitUntilServiceLeft()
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
        return owned() == QStringLiteral("(false,)");
    }

    PrivateBus m_bus;
    QProcessEnvironment m_env;
};

MAILWICK_TEST_MAIN(DBusServiceTest)
#include "tst_dbusservice.moc"
