#include "TestEnvironment.h"
#include "app/Embedding.h"
#include "platform/CommandLineSlot.h"
#include "platform/PreviousInstance.h"
#include "settings/Settings.h"

#include <QProcess>

using namespace mailwick;

class CommandLineSlotTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::clearSettingsAndData(); }

    void putWaitsForAnEmptySlot()
    {
        QVERIFY(putCommandLine(QStringLiteral("/s=first")));
        // The slot is full: a second writer waits and then gives up rather than overwrite.
        QVERIFY(!putCommandLine(QStringLiteral("/s=second"), 50));
        QCOMPARE(takeCommandLine(), QStringLiteral("/s=first"));
        QCOMPARE(takeCommandLine(), kSettingError);
        QVERIFY(putCommandLine(QStringLiteral("/s=second"), 50));
        QCOMPARE(readSetting(setting::CommandLine), QStringLiteral("/s=second"));
    }

    void untakenTextIsTakenBack()
    {
        QVERIFY(putCommandLine(QStringLiteral("/s=nobody reads me")));
        QVERIFY(!waitUntilTaken(QStringLiteral("/s=nobody reads me"), 30));
        QCOMPARE(readSetting(setting::CommandLine), kSettingError);
        // Taken by a receiver: reported as delivered.
        QVERIFY(putCommandLine(QStringLiteral("/s=read")));
        takeCommandLine();
        QVERIFY(waitUntilTaken(QStringLiteral("/s=read"), 30));
    }

    void idleCountdown()
    {
        IdleCountdown countdown(3);
        QVERIFY(!countdown.tick(false));
        QVERIFY(!countdown.tick(false));
        QVERIFY(!countdown.tick(true)); // a call or a window starts the grace time again
        QVERIFY(!countdown.tick(false));
        QVERIFY(!countdown.tick(false));
        QVERIFY(countdown.tick(false));
    }

    void previousInstanceSeesOtherProcesses()
    {
        // This process takes the lock first; a child asking afterwards sees it running.
        QVERIFY(!anotherInstanceRuns());
        QVERIFY(!anotherInstanceRuns()); // the answer holds for the process's life
        QProcess child;
        child.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("flock -n -x \"$0\" true && echo free || echo held"),
                     instanceLockPath()});
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("held"));
    }
};

MAILWICK_TEST_CORE_MAIN(CommandLineSlotTest)
#include "tst_commandlineslot.moc"
