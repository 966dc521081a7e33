// Mark as Read of a watched Maildir message: the one write to the user's mailbox, a rename
// within the Maildir that touches nothing else; and the registry the dialogs ask.
#include "TestEnvironment.h"
#include "request/MarkRead.h"
#include "watch/MaildirMark.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <sys/stat.h>
#include <utime.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Every file of the Maildir by its path inside it, with its size and modification time.
QMap<QString, QString> listing(const QString &maildir)
{
    QMap<QString, QString> files;
    QDirIterator it(maildir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        files.insert(QDir(maildir).relativeFilePath(path),
                     QStringLiteral("%1 bytes, %2.%3").arg(status.st_size).arg(status.st_mtim.tv_sec).arg(status.st_mtim.tv_nsec));
    }
    return files;
}

// A file with content of its own and a modification time in the past, so a rewrite shows.
void lay(const QString &maildir, const QString &name, qint64 age)
{
    const QString path = writeTestFile(maildir + QLatin1Char('/') + name, "Subject: " + name.toUtf8() + "\n\nbody\n");
    struct utimbuf times {};
    times.actime = times.modtime = 1700000000 - age;
    ::utime(QFile::encodeName(path).constData(), &times);
}

} // namespace

class MaildirMarkTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearSettingsAndData(); }

    void seenNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("seen");
        QTest::addRow("no info") << QByteArray("1.M2.host") << QByteArray("1.M2.host:2,S");
        QTest::addRow("no flags") << QByteArray("1.M2.host:2,") << QByteArray("1.M2.host:2,S");
        QTest::addRow("S sorted in") << QByteArray("1.M2.host:2,FRT") << QByteArray("1.M2.host:2,FRST");
        QTest::addRow("seen already") << QByteArray("1.M2.host:2,RS") << QByteArray("1.M2.host:2,RS");
        QTest::addRow("unsorted kept whole") << QByteArray("1.M2.host:2,TF") << QByteArray("1.M2.host:2,FST");
        QTest::addRow("an info Maildir does not define") << QByteArray("1.M2.host:1,xyz") << QByteArray();
    }
    void seenNames()
    {
        QFETCH(QByteArray, name);
        QTEST(maildirSeenName(name), "seen");
    }

    // The message becomes its seen name in cur/, with its bytes and times; every other file of
    // the Maildir stays as it was, and nothing is ever replaced.
    void markingAMessage_data()
    {
        QTest::addColumn<QStringList>("laid");  // besides the bystanders
        QTest::addColumn<QString>("origin");    // where the watch found it
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("from");      // the file renamed, or none
        QTest::addColumn<QString>("to");
        const QString m = QStringLiteral("1700000000.M1P2.host");
        QTest::addRow("in new/") << QStringList{"new/" + m} << "new/" + m << true << "new/" + m << "cur/" + m + ":2,S";
        QTest::addRow("in new/ with an empty info")
            << QStringList{"new/" + m + ":2,"} << "new/" + m + ":2," << true << "new/" + m + ":2," << "cur/" + m + ":2,S";
        QTest::addRow("in cur/ with other flags")
            << QStringList{"cur/" + m + ":2,FR"} << "cur/" + m + ":2,FR" << true << "cur/" + m + ":2,FR"
            << "cur/" + m + ":2,FRS";
        QTest::addRow("moved to cur/ by a reader meanwhile")
            << QStringList{"cur/" + m + ":2,T"} << "new/" + m << true << "cur/" + m + ":2,T" << "cur/" + m + ":2,ST";
        QTest::addRow("seen by a reader meanwhile")
            << QStringList{"cur/" + m + ":2,RS"} << "new/" + m << true << QString() << QString();
        QTest::addRow("gone") << QStringList() << "new/" + m << false << QString() << QString();
        QTest::addRow("its seen name is taken")
            << QStringList{"new/" + m, "cur/" + m + ":2,S"} << "new/" + m << false << QString() << QString();
        QTest::addRow("an info Maildir does not define")
            << QStringList{"cur/" + m + ":1,x"} << "cur/" + m + ":1,x" << false << QString() << QString();
        QTest::addRow("not in new/ or cur/") << QStringList{"tmp/" + m} << "tmp/" + m << false << QString() << QString();
    }
    void markingAMessage()
    {
        QFETCH(QStringList, laid);
        QFETCH(QString, origin);
        QFETCH(bool, marked);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QString maildir = temporaryRoot() + QStringLiteral("/Maildir");
        QDir(maildir).removeRecursively();
        for (const char *sub : {"new", "cur", "tmp"})
            QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
        // Bystanders: an unread, a read and a delivering message, and a subfolder's.
        const QStringList bystanders{"new/1699999999.M9P9.host", "cur/1699999998.M8P8.host:2,S",
                                     "tmp/1700000001.M7P7.host", ".Lists/new/1700000000.M1P2.host",
                                     ".Lists/cur/1600000000.M5P5.host:2,"};
        qint64 age = 100;
        for (const QString &name : bystanders + laid)
            lay(maildir, name, age += 100);
        QMap<QString, QString> expected = listing(maildir);
        if (!from.isEmpty())
            expected.insert(to, expected.take(from));

        QString problem;
        QCOMPARE(markMaildirMessageRead(maildir + QLatin1Char('/') + origin, &problem), marked);
        QCOMPARE(problem.isEmpty(), marked);
        QCOMPARE(listing(maildir), expected);
    }

    // Offered for a kind that has a marker, never for an mbox, whatever registered for it.
    void theRegistry()
    {
        MailOrigin maildir;
        maildir.path = QStringLiteral("/m/new/1");
        MailOrigin mbox;
        mbox.kind = MailOrigin::Kind::Mbox;
        mbox.path = QStringLiteral("/m/mbox");
        MailOrigin imap;
        imap.kind = MailOrigin::Kind::Imap;
        QVERIFY(!canMarkRead(maildir));
        QString problem;
        QVERIFY(!markRead(maildir, &problem));
        QVERIFY(!problem.isEmpty());

        QStringList asked;
        const auto marker = [&](bool result) {
            return [&asked, result](const MailOrigin &origin, QString *why) {
                asked.append(origin.path);
                if (!result)
                    *why = QStringLiteral("the server said no");
                return result;
            };
        };
        setMarkRead(MailOrigin::Kind::Maildir, marker(true));
        setMarkRead(MailOrigin::Kind::Mbox, marker(true));
        setMarkRead(MailOrigin::Kind::Imap, marker(false));
        QVERIFY(canMarkRead(maildir));
        QVERIFY(canMarkRead(imap));
        QVERIFY(!canMarkRead(mbox));
        QVERIFY(markRead(maildir));
        QVERIFY(!markRead(mbox, &problem));
        problem.clear();
        QVERIFY(!markRead(imap, &problem));
        QCOMPARE(problem, QStringLiteral("the server said no"));
        QCOMPARE(asked, QStringList({QStringLiteral("/m/new/1"), QString()}));

        setMarkRead(MailOrigin::Kind::Maildir, {});
        setMarkRead(MailOrigin::Kind::Mbox, {});
        setMarkRead(MailOrigin::Kind::Imap, {});
        QVERIFY(!canMarkRead(maildir));
        QVERIFY(!canMarkRead(imap));
    }
};

MAILWICK_TEST_MAIN(MaildirMarkTest)
#include "tst_maildirmark.moc"
