#include "TestEnvironment.h"
#include "platform/FolderChanges.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <utime.h>

using namespace mailwick;

class FolderChangesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::clearSettingsAndData(); }

    // Each way a file can change names it; nothing else is named.
    void eachChangeNamesTheFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("named");
        QTest::addRow("created") << "create" << QStringList{"new.MSG"};
        QTest::addRow("written") << "write" << QStringList{"a.MSG"};
        QTest::addRow("times touched") << "touch" << QStringList{"a.MSG"};
        QTest::addRow("removed") << "remove" << QStringList{"a.MSG"};
        QTest::addRow("renamed") << "rename" << QStringList{"a.MSG", "c.MSG"};
        QTest::addRow("replaced by a rename") << "replace" << QStringList{".a.MSG.tmp", "a.MSG"};
        QTest::addRow("nothing") << "none" << QStringList{};
    }
    void eachChangeNamesTheFile()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, named);
        const QString folder = test::temporaryRoot() + QStringLiteral("/watched/");
        test::writeTestFile(folder + "a.MSG", "Subject: a\n\n");
        test::writeTestFile(folder + "b.MSG", "Subject: b\n\n");
        FolderChanges changes(folder);
        QCOMPARE(changes.take(), std::optional<QSet<QByteArray>>(QSet<QByteArray>{}));

        if (change == "create") {
            test::writeTestFile(folder + "new.MSG", "x");
        } else if (change == "write") {
            QFile file(folder + "a.MSG");
            QVERIFY(file.open(QIODevice::Append));
            file.write("more");
        } else if (change == "touch") {
            const utimbuf times{1000000, 1000000};
            QCOMPARE(::utime(QFile::encodeName(folder + "a.MSG").constData(), &times), 0);
        } else if (change == "remove") {
            QVERIFY(QFile::remove(folder + "a.MSG"));
        } else if (change == "rename") {
            QVERIFY(QFile::rename(folder + "a.MSG", folder + "c.MSG"));
        } else if (change == "replace") {
            test::writeTestFile(folder + ".a.MSG.tmp", "Subject: new\n\n");
            QCOMPARE(::rename(QFile::encodeName(folder + ".a.MSG.tmp").constData(),
                              QFile::encodeName(folder + "a.MSG").constData()), 0);
        }
        const std::optional<QSet<QByteArray>> got = changes.take();
        QVERIFY(got.has_value());
        QSet<QByteArray> expected;
        for (const QString &name : named)
            expected.insert(name.toUtf8());
        QCOMPARE(*got, expected);
        // Taken once: the next look starts empty.
        QCOMPARE(changes.take(), std::optional<QSet<QByteArray>>(QSet<QByteArray>{}));
    }

    // With a handler, a change is told from the event loop as it comes, its names waiting for
    // take(): a caller follows the folder without looking at it on a timer.
    void changeIsToldAsItComes()
    {
        const QString folder = test::temporaryRoot() + QStringLiteral("/watched/");
        QVERIFY(QDir().mkpath(folder));
        FolderChanges changes(folder);
        int told = 0;
        changes.setChangeHandler([&told] { ++told; });
        QTest::qWait(50);
        QCOMPARE(told, 0);
        test::writeTestFile(folder + "a.MSG", "x");
        QTRY_VERIFY(told > 0);
        QCOMPARE(changes.take(), std::optional<QSet<QByteArray>>(QSet<QByteArray>{"a.MSG"}));
        told = 0;
        QVERIFY(QFile::remove(folder + "a.MSG"));
        QTRY_VERIFY(told > 0);
        QCOMPARE(changes.take(), std::optional<QSet<QByteArray>>(QSet<QByteArray>{"a.MSG"}));
    }

    // A handler set while the folder was missing watches it once it is there; the first look
    // after that is whole, and the changes after it are named again.
    void handlerForAFolderThatCameLater()
    {
        const QString folder = test::temporaryRoot() + QStringLiteral("/later/");
        FolderChanges changes(folder);
        QVERIFY(QDir().mkpath(folder));
        int told = 0;
        changes.setChangeHandler([&told] { ++told; });
        test::writeTestFile(folder + "a.MSG", "x");
        QTRY_VERIFY(told > 0);
        QVERIFY(!changes.take().has_value());
        told = 0;
        test::writeTestFile(folder + "b.MSG", "x");
        QTRY_VERIFY(told > 0);
        QCOMPARE(changes.take(), std::optional<QSet<QByteArray>>(QSet<QByteArray>{"b.MSG"}));
    }

    // A folder that goes (or was never there) cannot vouch for anything: every file must be
    // looked at, and once it is there again it is watched again.
    void goneFolderIsNotKnown()
    {
        const QString folder = test::temporaryRoot() + QStringLiteral("/watched/");
        QVERIFY(QDir().mkpath(folder));
        FolderChanges changes(folder);
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(!changes.take().has_value());
        QVERIFY(!changes.take().has_value()); // still no folder to watch
        test::writeTestFile(folder + "a.MSG", "x");
        QVERIFY(!changes.take().has_value()); // watched from now on, what came before unknown
        test::writeTestFile(folder + "b.MSG", "x");
        const std::optional<QSet<QByteArray>> got = changes.take();
        QVERIFY(got.has_value());
        QCOMPARE(*got, QSet<QByteArray>{"b.MSG"});

        FolderChanges never(test::temporaryRoot() + QStringLiteral("/no such folder/"));
        QVERIFY(!never.take().has_value());
        QVERIFY(!never.seesEveryChange());
    }

    // A local folder's watch sees every change; a folder that is gone has no watch to see any.
    // (A folder shared with other machines, NFS or SMB, needs a mount this test cannot make.)
    void localFolderSeesEveryChange()
    {
        const QString folder = test::temporaryRoot() + QStringLiteral("/watched/");
        QVERIFY(QDir().mkpath(folder));
        FolderChanges local(folder);
        QVERIFY(local.seesEveryChange());
        QVERIFY(QDir(folder).removeRecursively());
        local.take();
        QVERIFY(!local.seesEveryChange());
    }
};

MAILWICK_TEST_MAIN(FolderChangesTest)
#include "tst_folderchanges.moc"
