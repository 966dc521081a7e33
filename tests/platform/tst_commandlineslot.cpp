#include "TestEnvironment.h"
#include "app/Embedding.h"
#include "platform/CommandLineSlot.h"
#include "platform/PreviousInstance.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>

using namespace mailwick;

class CommandLineSlotTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::clearSettingsAndData(); }

    void putWaitsWhileTheWriterWaits()
    {
        auto first = std::make_unique<CommandLineWriter>();
        QVERIFY(first->put(QStringLiteral("/s=first")));
        QVERIFY(first->token() != 0);
        // The slot is taken by a writer that still waits: a second writer waits and then
        // gives up rather than overwrite.
        CommandLineWriter second;
        QVERIFY(!second.put(QStringLiteral("/s=second"), 50));
        QCOMPARE(readCommandLine(), QStringLiteral("/s=first"));
        // The first writer is gone without taking its text back (killed): the text is stale
        // and the next writer overwrites it at once.
        first.reset();
        QCOMPARE(readCommandLine(), QStringLiteral("/s=first"));
        CommandLineWriter third;
        QVERIFY(third.put(QStringLiteral("/s=third"), 0));
        QCOMPARE(takeCommandLineFor(third.token()), std::optional<QString>(QStringLiteral("/s=third")));
    }

    void textWithoutAWriterIsStale()
    {
        // Left by hand, or by a program that did not record its writer.
        QFile slot(commandLineSlotPath());
        QVERIFY(slot.open(QIODevice::WriteOnly));
        slot.write("/s=old");
        slot.close();
        QCOMPARE(readCommandLine(), QStringLiteral("/s=old"));
        CommandLineWriter writer;
        QVERIFY(writer.put(QStringLiteral("/s=new"), 0));
        QCOMPARE(readCommandLine(), QStringLiteral("/s=new"));
    }

    void unwritableSlotIsNotAnnounced()
    {
        // Something in the way of the slot's file: the writer says so instead of sending a
        // hand-over for a text nobody can read.
        QVERIFY(QDir().mkpath(commandLineSlotPath() + QStringLiteral(".new")));
        CommandLineWriter writer;
        QVERIFY(!writer.put(QStringLiteral("/s=lost?"), 0));
        QCOMPARE(writer.token(), 0u);
        QVERIFY(QDir(commandLineSlotPath() + QStringLiteral(".new")).removeRecursively());
        QVERIFY(writer.put(QStringLiteral("/s=kept"), 0));
        QCOMPARE(readCommandLine(), QStringLiteral("/s=kept"));
    }

    void receiverTakesOnlyTheTextItWasSentFor()
    {
        CommandLineWriter writer;
        QVERIFY(writer.put(QStringLiteral("/s=mine")));
        QCOMPARE(takeCommandLineFor(writer.token() + 1), std::nullopt);
        QCOMPARE(takeCommandLineFor(0), std::nullopt);
        QCOMPARE(readCommandLine(), QStringLiteral("/s=mine"));
        QCOMPARE(takeCommandLineFor(writer.token()), std::optional<QString>(QStringLiteral("/s=mine")));
        QCOMPARE(readCommandLine(), kSettingError);
        QVERIFY(writer.waitUntilTaken(30));
        // A second message for the same text finds it gone.
        QCOMPARE(takeCommandLineFor(writer.token()), std::nullopt);
    }

    void untakenTextIsTakenBack()
    {
        CommandLineWriter writer;
        QVERIFY(writer.put(QStringLiteral("/s=nobody reads me")));
        QVERIFY(!writer.waitUntilTaken(30));
        QCOMPARE(readCommandLine(), kSettingError);
        // A receiver that reacts only now opens nothing.
        QCOMPARE(takeCommandLineFor(writer.token()), std::nullopt);
    }

    void sameTextFromAnotherWriterIsNotMistakenForOwn()
    {
        CommandLineWriter first;
        QVERIFY(first.put(QStringLiteral("/s=same")));
        QVERIFY(takeCommandLineFor(first.token()));
        CommandLineWriter second;
        QVERIFY(second.put(QStringLiteral("/s=same")));
        // The first sees its text taken, and leaves the second's in the slot.
        QVERIFY(first.waitUntilTaken(30));
        QCOMPARE(takeCommandLineFor(second.token()), std::optional<QString>(QStringLiteral("/s=same")));
    }

    void requestForTheSlotTakesWhateverIsThere()
    {
        CommandLineWriter writer;
        QVERIFY(writer.put(QStringLiteral("/s=any")));
        QCOMPARE(takeCommandLine(), QStringLiteral("/s=any"));
        QCOMPARE(takeCommandLine(), kSettingError);
        QVERIFY(writer.waitUntilTaken(30));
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
