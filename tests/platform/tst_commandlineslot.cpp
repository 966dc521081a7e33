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
        QVERIFY(first->put("/s=first"));
        QVERIFY(first->token() != 0);
        // The slot is taken by a writer that still waits: a second writer waits and then
        // gives up rather than overwrite.
        CommandLineWriter second;
        QVERIFY(!second.put("/s=second", 50));
        QCOMPARE(QString::fromStdString(readCommandLine()), QStringLiteral("/s=first"));
        // The first writer is gone without taking its text back (killed): the text is stale
        // and the next writer overwrites it at once.
        first.reset();
        QCOMPARE(QString::fromStdString(readCommandLine()), QStringLiteral("/s=first"));
        CommandLineWriter third;
        QVERIFY(third.put("/s=third", 0));
        QCOMPARE(takeCommandLineFor(third.token()), std::optional<std::string>("/s=third"));
    }

    void textWithoutAWriterIsStale()
    {
        // Left by hand, or by a program that did not record its writer.
        QFile slot(QString::fromStdString(commandLineSlotPath()));
        QVERIFY(slot.open(QIODevice::WriteOnly));
        slot.write("/s=old");
        slot.close();
        QCOMPARE(QString::fromStdString(readCommandLine()), QStringLiteral("/s=old"));
        CommandLineWriter writer;
        QVERIFY(writer.put("/s=new", 0));
        QCOMPARE(QString::fromStdString(readCommandLine()), QStringLiteral("/s=new"));
    }

    void unwritableSlotIsNotAnnounced()
    {
        // Something in the way of the slot's file: the writer says so instead of sending a
        // hand-over for a text nobody can read.
        QVERIFY(QDir().mkpath(QString::fromStdString(commandLineSlotPath() + ".new")));
        CommandLineWriter writer;
        QVERIFY(!writer.put("/s=lost?", 0));
        QCOMPARE(writer.token(), 0u);
        QVERIFY(QDir(QString::fromStdString(commandLineSlotPath() + ".new")).removeRecursively());
        QVERIFY(writer.put("/s=kept", 0));
        QCOMPARE(QString::fromStdString(readCommandLine()), QStringLiteral("/s=kept"));
    }

    void receiverTakesOnlyTheTextItWasSentFor()
    {
        CommandLineWriter writer;
        QVERIFY(writer.put("/s=mine"));
        QCOMPARE(takeCommandLineFor(writer.token() + 1), std::nullopt);
        QCOMPARE(takeCommandLineFor(0), std::nullopt);
        QCOMPARE(QString::fromStdString(readCommandLine()), QStringLiteral("/s=mine"));
        QCOMPARE(takeCommandLineFor(writer.token()), std::optional<std::string>("/s=mine"));
        QCOMPARE(QString::fromStdString(readCommandLine()), kSettingError);
        QVERIFY(writer.waitUntilTaken(30));
        // A second message for the same text finds it gone.
        QCOMPARE(takeCommandLineFor(writer.token()), std::nullopt);
    }

    void untakenTextIsTakenBack()
    {
        CommandLineWriter writer;
        QVERIFY(writer.put("/s=nobody reads me"));
        QVERIFY(!writer.waitUntilTaken(30));
        QCOMPARE(QString::fromStdString(readCommandLine()), kSettingError);
        // A receiver that reacts only now opens nothing.
        QCOMPARE(takeCommandLineFor(writer.token()), std::nullopt);
    }

    void sameTextFromAnotherWriterIsNotMistakenForOwn()
    {
        CommandLineWriter first;
        QVERIFY(first.put("/s=same"));
        QVERIFY(takeCommandLineFor(first.token()));
        CommandLineWriter second;
        QVERIFY(second.put("/s=same"));
        // The first sees its text taken, and leaves the second's in the slot.
        QVERIFY(first.waitUntilTaken(30));
        QCOMPARE(takeCommandLineFor(second.token()), std::optional<std::string>("/s=same"));
    }

    void requestForTheSlotTakesWhateverIsThere()
    {
        CommandLineWriter writer;
        QVERIFY(writer.put("/s=any"));
        QCOMPARE(QString::fromStdString(takeCommandLine()), QStringLiteral("/s=any"));
        QCOMPARE(QString::fromStdString(takeCommandLine()), kSettingError);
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
                     QString::fromStdString(instanceLockPath())});
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("held"));
    }
};

MAILWICK_TEST_CORE_MAIN(CommandLineSlotTest)
#include "tst_commandlineslot.moc"
