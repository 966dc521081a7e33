#include "TestEnvironment.h"
#include "platform/CommandLineSlot.h"
#include "platform/PreviousInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace mailwick;

namespace {

// What the slot set aside in its folder, by full path.
QStringList setAsideFiles()
{
    const QFileInfo slot(QString::fromStdString(commandLineSlotPath()));
    QStringList paths;
    for (const QString &name : slot.dir().entryList({slot.fileName() + QStringLiteral("*.set-aside-*")},
                                                    QDir::AllEntries | QDir::System | QDir::Hidden))
        paths.append(slot.dir().filePath(name));
    return paths;
}

void removeSetAsideFiles()
{
    for (const QString &path : setAsideFiles()) {
        const QFileInfo file(path);
        if (file.isDir() && !file.isSymLink())
            QDir(path).removeRecursively();
        else
            ::unlink(QFile::encodeName(path).constData());
    }
}

} // namespace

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
        QCOMPARE(readCommandLine(), std::string(kEmptyCommandLine));
        QVERIFY(writer.waitUntilTaken(30));
        // A second message for the same text finds it gone.
        QCOMPARE(takeCommandLineFor(writer.token()), std::nullopt);
    }

    void untakenTextIsTakenBack()
    {
        CommandLineWriter writer;
        QVERIFY(writer.put("/s=nobody reads me"));
        QVERIFY(!writer.waitUntilTaken(30));
        QCOMPARE(readCommandLine(), std::string(kEmptyCommandLine));
        // A receiver that reacts only now opens nothing.
        QCOMPARE(takeCommandLineFor(writer.token()), std::nullopt);
    }

    // Only the receiver's word counts: a text that left the slot without it was not taken, and
    // the writer must show the request itself.
    void textGoneWithoutAWordIsNotTaken_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("slot file removed") << "remove";
        QTest::addRow("emptied by a receiver that died before its word") << "empty";
        QTest::addRow("replaced by a FIFO") << "fifo";
    }
    void textGoneWithoutAWordIsNotTaken()
    {
        QFETCH(QString, how);
        CommandLineWriter writer;
        QVERIFY(writer.put("/s=mine"));
        const QByteArray path = QFile::encodeName(QString::fromStdString(commandLineSlotPath()));
        QCOMPARE(::unlink(path.constData()), 0);
        if (how == QLatin1String("empty"))
            test::writeTestFile(QString::fromStdString(commandLineSlotPath()), "\n");
        else if (how == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        QVERIFY(!writer.waitUntilTaken(30));
    }

    // Anything but a regular file where the slot's files belong blocks no one: it is set aside
    // and the hand-over goes on.
    void slotPathThatIsNoFileIsSetAside_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("setAside");
        QTest::addRow("FIFO") << "" << "fifo" << true;
        QTest::addRow("folder") << "" << "folder" << true;
        QTest::addRow("link to a FIFO") << "" << "link" << true;
        QTest::addRow("FIFO at the file written beside") << ".new" << "fifo" << false;
        QTest::addRow("folder at the lock") << ".lock" << "folder" << true;
        QTest::addRow("link at the lock") << ".lock" << "link" << true;
    }
    void slotPathThatIsNoFileIsSetAside()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        QFETCH(bool, setAside);
        const QString slot = QString::fromStdString(commandLineSlotPath());
        const QByteArray path = QFile::encodeName(slot + suffix);
        const QByteArray fifo = QFile::encodeName(test::temporaryRoot() + QStringLiteral("/elsewhere.fifo"));
        ::unlink(fifo.constData());
        QFile::remove(slot); // what earlier tests left
        QFile::remove(slot + suffix);
        removeSetAsideFiles();
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(slot + suffix + QStringLiteral("/inside")));
        else
            QVERIFY(::mkfifo(fifo.constData(), 0600) == 0 && ::symlink(fifo.constData(), path.constData()) == 0);

        QCOMPARE(readCommandLine(), std::string(kEmptyCommandLine));
        CommandLineWriter writer;
        QVERIFY(writer.put("/s=new", 0));
        QCOMPARE(QString::fromStdString(readCommandLine()), QStringLiteral("/s=new"));
        QVERIFY(QFileInfo(slot).isFile() && !QFileInfo(slot).isSymLink());
        QCOMPARE(takeCommandLineFor(writer.token()), std::optional<std::string>("/s=new"));
        QVERIFY(writer.waitUntilTaken(30));

        // What stood at the slot's path or its lock's is kept for a look, under a name that says
        // it was set aside; the writer's own file beside is simply replaced.
        QCOMPARE(setAsideFiles().size(), setAside ? 1 : 0);
        removeSetAsideFiles();
        ::unlink(fifo.constData());
    }

    // A process that holds the slot's lock for good holds nobody for long: writers give up and
    // show the request themselves, receivers find nothing.
    void heldLockHoldsNobodyForLong()
    {
        auto writer = std::make_unique<CommandLineWriter>();
        QVERIFY(writer->put("/s=waiting"));
        QProcess holder;
        QVERIFY(test::holdFileLock(holder, QString::fromStdString(commandLineSlotLockPath())));

        QElapsedTimer clock;
        clock.start();
        CommandLineWriter other;
        QVERIFY(!other.put("/s=other"));
        QCOMPARE(other.token(), 0u);
        QCOMPARE(takeCommandLineFor(writer->token()), std::nullopt);
        QVERIFY(!writer->waitUntilTaken(0));
        // Three waits of a few seconds each, not the minute the lock is held.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        holder.kill();
        QVERIFY(holder.waitForFinished());

        // The text that could not be taken back is stale once its writer has gone: a late
        // receiver opens nothing, the next writer takes the slot at once.
        const uint32_t token = writer->token();
        writer.reset();
        QCOMPARE(QString::fromStdString(readCommandLine()), QStringLiteral("/s=waiting"));
        QCOMPARE(takeCommandLineFor(token), std::nullopt);
        CommandLineWriter next;
        QVERIFY(next.put("/s=next", 0));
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
        QCOMPARE(takeCommandLine(), std::string(kEmptyCommandLine));
        QVERIFY(writer.waitUntilTaken(30));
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
