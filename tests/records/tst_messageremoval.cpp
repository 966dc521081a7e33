// A message file is deleted only while it is still the file its caller saw: a name that has
// changed hands since (a freed "message_" number taken by a new message, a rewrite) keeps
// the file now under it.
#include "TestEnvironment.h"
#include "records/Folders.h"
#include "records/MessageFiles.h"
#include "records/MessageRemoval.h"

#include <QFile>
#include <QScopeGuard>


using namespace mailwick;
using namespace mailwick::test;

Q_DECLARE_METATYPE(mailwick::Removal)

class MessageRemovalTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettingsAndData(); }

    void onlyTheFileSeen_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<Removal>("outcome");
        QTest::addColumn<QByteArray>("left"); // what is under the name afterwards; empty: nothing
        QTest::addRow("unchanged") << "" << "" << Removal::Removed << QByteArray();
        QTest::addRow("path spelt with // and a trailing blank") << "" << "spelt" << Removal::Removed << QByteArray();
        QTest::addRow("already deleted") << "delete" << "" << Removal::Gone << QByteArray();
        QTest::addRow("a new message took the freed name")
            << "replace" << "" << Removal::Replaced << QByteArray("Subject: new\n\n");
        QTest::addRow("rewritten in place") << "rewrite" << "" << Removal::Replaced
                                            << QByteArray("X-Alarm: 1\nSubject: old\n\n");
    }
    void onlyTheFileSeen()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, spelling);
        QFETCH(Removal, outcome);
        QFETCH(QByteArray, left);
        const QString path = writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: old\n\n");
        const std::optional<FileIdentity> seen = fileIdentity(path);
        QVERIFY(seen);
        if (meanwhile == QLatin1String("delete")) {
            QVERIFY(QFile::remove(path));
        } else if (meanwhile == QLatin1String("replace")) {
            QVERIFY(QFile::remove(path));
            writeTestFile(path, "Subject: new\n\n");
        } else if (meanwhile == QLatin1String("rewrite")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("X-Alarm: 1\nSubject: old\n\n");
        }
        QString asked = path;
        if (spelling == QLatin1String("spelt"))
            asked = QString(path).replace(QStringLiteral("/messages/"), QStringLiteral("//messages/")) + QLatin1Char(' ');

        QCOMPARE(removeMessageFile(asked, *seen).outcome, outcome);
        QCOMPARE(QFile::exists(path), !left.isEmpty());
        if (!left.isEmpty())
            QCOMPARE(contentOf(path), left);
    }

    // A file that cannot be deleted says so and stays.
    void failureIsReported()
    {
        const QString path = writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: old\n\n");
        if (!setImmutable(path, true))
            MAILWICK_SKIP("the file system has no immutable flag for this user");
        const auto unset = qScopeGuard([&] { setImmutable(path, false); });
        const std::optional<FileIdentity> seen = fileIdentity(path); // the flag is a change too
        const RemovalResult result = removeMessageFile(path, *seen);
        QCOMPARE(result.outcome, Removal::Failed);
        QVERIFY(!result.fileGone());
        QVERIFY(!removalErrorText(result).isEmpty());
        QVERIFY(QFile::exists(path));
    }

    // The identity a take-over hands back is the copy's own: with it, and only with it, the
    // copy can be deleted.
    void takeOverNamesTheIdentityOfItsCopy()
    {
        const QString source = writeTestFile(temporaryRoot() + QStringLiteral("/incoming/a.eml"), "Subject: a\n\n");
        FileIdentity taken;
        const QString copy = takeOverMessageFile(source, QStringLiteral("MSG"), &taken);
        QCOMPARE(copy, messagesFolder() + QStringLiteral("message_1.MSG"));
        QVERIFY(!QFile::exists(source));
        QVERIFY(sameFile(*fileIdentity(copy), taken));

        QVERIFY(QFile::remove(copy));
        writeTestFile(copy, "Subject: b\n\n");
        QCOMPARE(removeMessageFile(copy, taken).outcome, Removal::Replaced);
        QCOMPARE(contentOf(copy), QByteArray("Subject: b\n\n"));
    }
};

MAILWICK_TEST_CORE_MAIN(MessageRemovalTest)
#include "tst_messageremoval.moc"
