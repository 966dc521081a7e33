// Notifications of several processes on one display: a first process shows a dialog, and
// senders that give up on a stopped receiver show theirs in processes of their own. Spread by
// the settings, no two stand at the same spot.
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "settings/Settings.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>

#include <memory>
#include <vector>

#include <signal.h>

using namespace mailwick;
using namespace mailwick::test;

class SpreadTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettingsAndData(); }

    void dialogsOfSeveralProcessesSpread_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QString>("subsequent");
        QTest::addRow("modern, spread vertically") << true << "2";
        QTest::addRow("modern, cascade") << true << "3";
        QTest::addRow("classic, spread horizontally") << false << "1";
    }
    void dialogsOfSeveralProcessesSpread()
    {
        QFETCH(bool, modern);
        QFETCH(QString, subsequent);
        for (const char *tool : {"xdotool", "xwininfo", "import"})
            if (!haveTool(QLatin1String(tool)))
                MAILWICK_SKIP_MISSING("needs xdotool, xwininfo and ImageMagick");
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("5")));
        QVERIFY(writeSetting(setting::SubsequentPositions, subsequent));
        const QString title = modern ? QStringLiteral("E-Mailwick") : QStringLiteral("You've got mail!");

        std::vector<std::unique_ptr<QProcess>> processes;
        const auto cleanUp = qScopeGuard([&] {
            for (auto &p : processes) {
                ::kill(pid_t(p->processId()), SIGCONT);
                p->kill();
                p->waitForFinished();
            }
        });
        // Senders wait a moment for the stopped receiver, then show their own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MAILWICK_HANDOVER_WAIT_MS"), QStringLiteral("300"));
        auto start = [&](int n) {
            const QStringList arguments =
                modern ? QStringList{QStringLiteral("/m=")
                                     + writeTestFile(temporaryRoot() + QStringLiteral("/filter/%1.eml").arg(n),
                                                     QStringLiteral("From: Sender %1 <s%1@example.org>\n"
                                                                    "Subject: Subject %1\n\n")
                                                         .arg(n)
                                                         .toUtf8())}
                       : QStringList{QStringLiteral("/s=Subject %1").arg(n)};
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->setProcessEnvironment(environment);
            processes.back()->start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
            QVERIFY(processes.back()->waitForStarted());
        };
        start(1);
        QVERIFY(!waitForWindows(title, 1, processes.front()->processId()).isEmpty());
        // Stopped once it has done what follows its first paint (the file taken over, the place
        // written under the settings' lock): a receiver stopped while holding that lock holds
        // every process's settings, which is not what this is about.
        if (modern) {
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(temporaryRoot() + QStringLiteral("/filter/1.eml")), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!readSetting(setting::DialogTop).isEmpty(), 10000);
        }
        // Every further sender gives up on the stopped receiver and shows its dialog itself.
        QCOMPARE(::kill(pid_t(processes.front()->processId()), SIGSTOP), 0);
        for (int n = 2; n <= 4; ++n)
            start(n);
        QStringList windows;
        for (size_t i = 1; i < processes.size(); ++i) {
            const QStringList own = waitForWindows(title, 1, processes[i]->processId());
            QVERIFY2(own.size() == 1, "each process shows its own dialog");
            windows.append(own.first());
        }
        QCOMPARE(::kill(pid_t(processes.front()->processId()), SIGCONT), 0);
        windows.prepend(waitForWindows(title, 1, processes.front()->processId()).value(0));
        QSet<QPoint> spots;
        for (const QString &window : windows) {
            const QRect place = windowGeometry(window);
            QVERIFY(!place.isEmpty());
            spots.insert(place.topLeft());
        }
        QCOMPARE(spots.size(), 4);
        if (qEnvironmentVariableIsSet("MAILWICK_SPREAD_SHOT"))
            screenshot(QStringLiteral("root")).save(qEnvironmentVariable("MAILWICK_SPREAD_SHOT") + QLatin1Char('-')
                                                   + QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                                                   + QStringLiteral(".png"));
    }
};

MAILWICK_TEST_MAIN(SpreadTest)
#include "tst_spread.moc"
