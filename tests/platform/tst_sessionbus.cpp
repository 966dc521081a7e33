/*
 * Checks, row by row, how sessionBusAddress picks a bus address from a faked environment and a
 * faked socket test: a given address wins, then the runtime folder's bus, then the user's bus
 * under /run/user, else an empty string.
 */
#include "TestEnvironment.h"
#include "platform/SessionBusClient.h"

#include <QHash>

using namespace mailwick;

// Where a mail filter outside the session finds the user's bus.
class SessionBusTest : public QObject {
    Q_OBJECT
private slots:
    void address_data()
    {
        QTest::addColumn<QString>("busVariable");
        QTest::addColumn<QString>("runtimeDir");
        QTest::addColumn<QStringList>("sockets");
        QTest::addColumn<QString>("expected");

        // The 1000 here matches the last argument address() passes, so a bus under another number,
        // such as /run/user/0, is never chosen.
        const QString userBus = QStringLiteral("/run/user/1000/bus");
        QTest::addRow("address given wins") << "unix:path=/x/bus" << "/rt" << QStringList{"/rt/bus", userBus}
                                            << "unix:path=/x/bus";
        QTest::addRow("runtime folder's bus") << "" << "/rt" << QStringList{"/rt/bus", userBus}
                                              << "unix:path=/rt/bus";
        QTest::addRow("runtime folder without a bus") << "" << "/rt" << QStringList{userBus}
                                                      << "unix:path=/run/user/1000/bus";
        QTest::addRow("no runtime folder") << "" << "" << QStringList{userBus}
                                           << "unix:path=/run/user/1000/bus";
        QTest::addRow("nothing at all") << "" << "" << QStringList{} << "";
        QTest::addRow("another user's bus is not ours") << "" << "" << QStringList{"/run/user/0/bus"} << "";
    }

    void address()
    {
        QFETCH(QString, busVariable);
        QFETCH(QString, runtimeDir);
        QFETCH(QStringList, sockets);
        // Both variables are always present here; an empty column stands for an unset variable.
        const QHash<QByteArray, QString> environment{{"DBUS_SESSION_BUS_ADDRESS", busVariable},
                                                    {"XDG_RUNTIME_DIR", runtimeDir}};
        // Only paths in the row's sockets list count as existing, so "/rt" without "/rt/bus" falls
        // through to /run/user/1000/bus.
        const QString found = sessionBusAddress(
            [&](const char *name) { return environment.value(name); },
            [&](const QString &path) { return sockets.contains(path); }, 1000);
        QTEST(found, "expected");
    }
};

MAILWICK_TEST_CORE_MAIN(SessionBusTest)
#include "tst_sessionbus.moc"
