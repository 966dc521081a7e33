// Many notifications started at the same moment by real processes: first starts, hand-overs
// and bus calls mixed. Every one shows exactly once, every call is answered and every process
// ends well. MAILWICK_STRESS=1 runs 200 of them; the test command runs a smaller crowd.

#include "TestEnvironment.h"
#include "PrivateBus.h"
#include "X11Tools.h"
#include "platform/CommandLineSlot.h"
#include "settings/SettingsStore.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <vector>

using namespace mailwick;
using namespace mailwick::test;

namespace {

const QString kClassicTitle = QStringLiteral("You've got mail!");

} // namespace

class StressTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !haveTool(QStringLiteral("xdotool")) || !PrivateBus::available())
            QSKIP("needs an X server, xdotool, gdbus and dbus-daemon");
        // A bus of our own that finds the activation file the build wrote.
        QVERIFY(m_bus.start(QStringLiteral(MAILWICK_BUILD_SHARE)));
        m_env = m_bus.environment;
    }

    void crowdOfNotifications()
    {
        const int total = qEnvironmentVariableIntValue("MAILWICK_STRESS") ? 200 : 16;
        std::vector<std::unique_ptr<QProcess>> starts, calls;
        for (int i = 0; i < total; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(m_env);
            if (i % 4 == 3) {
                process->start(QStringLiteral("gdbus"), novaPorukaCall(QStringLiteral("d%1").arg(i)));
                calls.push_back(std::move(process));
            } else {
                process->start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=c%1").arg(i)});
                starts.push_back(std::move(process));
            }
        }

        // Every notification shows, and none a second time.
        QElapsedTimer clock;
        clock.start();
        QStringList windows;
        while ((windows = windowsTitled(kClassicTitle)).size() < total && clock.elapsed() < 240000)
            QTest::qWait(500);
        QTest::qWait(1000);
        windows = windowsTitled(kClassicTitle);
        if (windows.size() != total) {
            // Which processes show what: a start that showed its own request besides handing
            // it over shows one window and has ended with none of its own to close.
            for (size_t i = 0; i < starts.size(); ++i) {
                const qint64 pid = starts[i]->processId();
                const int own = pid ? int(windowsTitled(kClassicTitle, pid).size()) : 0;
                if (own > 0 || starts[i]->state() == QProcess::NotRunning)
                    qInfo("start %zu: pid %lld, %d windows, %s, exit %d: %s", i, pid, own,
                          starts[i]->state() == QProcess::NotRunning ? "ended" : "running",
                          starts[i]->exitCode(), starts[i]->readAllStandardError().left(300).constData());
            }
        }
        QCOMPARE(windows.size(), total);
        QCOMPARE(readCommandLine(), kSettingError); // no hand-over left behind

        // Closed one by one, they answer every call and end every process well.
        while (!(windows = windowsTitled(kClassicTitle)).isEmpty())
            QVERIFY(pressUntilClosed(windows.first(), QStringLiteral("Return")));
        for (auto &call : calls) {
            QVERIFY(call->state() == QProcess::NotRunning || call->waitForFinished(30000));
            QCOMPARE(call->readAllStandardOutput().trimmed(), QByteArray("(1,)"));
        }
        for (auto &start : starts) {
            QVERIFY(start->state() == QProcess::NotRunning || start->waitForFinished(30000));
            QCOMPARE(start->exitStatus(), QProcess::NormalExit);
            QCOMPARE(start->exitCode(), 0);
        }
    }

private:
    PrivateBus m_bus;
    QProcessEnvironment m_env;
};

MAILWICK_TEST_MAIN(StressTest)
#include "tst_stress.moc"
