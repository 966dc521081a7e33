// Notifications of several processes on one display: a first process shows a dialog, and
// senders that give up on a held hand-over slot show theirs in processes of their own. Spread
// by the settings, no two stand at the same spot.
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "platform/CommandLineSlot.h"
#include "settings/Settings.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSet>

#include <memory>
#include <vector>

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
        for (const char *tool : {"flock", "xdotool", "xwininfo", "import"})
            if (!haveTool(QLatin1String(tool)))
                MAILWICK_SKIP_MISSING("needs flock, xdotool, xwininfo and ImageMagick");
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("5")));
        QVERIFY(writeSetting(setting::SubsequentPositions, subsequent));
        const QString title = modern ? QStringLiteral("E-Mailwick") : QStringLiteral("You've got mail!");

        std::vector<std::unique_ptr<QProcess>> processes;
        QProcess holder;
        const auto cleanUp = qScopeGuard([&] {
            for (auto &p : processes) {
                p->kill();
                p->waitForFinished();
            }
            holder.kill();
            holder.waitForFinished();
        });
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
            processes.back()->start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
            QVERIFY(processes.back()->waitForStarted());
        };
        start(1);
        QVERIFY(!waitForWindows(title, 1, processes.front()->processId()).isEmpty());
        // Every further sender gives up on the slot and shows its dialog itself.
        QVERIFY(holdFileLock(holder, QString::fromStdString(commandLineSlotLockPath())));
        for (int n = 2; n <= 4; ++n)
            start(n);
        QStringList windows;
        for (auto &p : processes) {
            const QStringList own = waitForWindows(title, 1, p->processId());
            QVERIFY2(own.size() == 1, "each process shows its own dialog");
            windows.append(own.first());
        }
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
