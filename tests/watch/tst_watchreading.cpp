// Reading watched folders: Maildir names and flags, cutting an mbox, what is new since the
// last look, floods and warnings, each decided without a window.
#include "TestEnvironment.h"
#include "platform/MailboxLock.h"
#include "watch/MaildirFolder.h"
#include "watch/MboxFile.h"
#include "watch/WatchState.h"

#include <QDir>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

QByteArray mboxMessage(const QByteArray &subject, const QByteArray &body = "Hello.\n")
{
    return "From ann@example.org  Sat Dec 12 16:07:28 2026\nFrom: Ann <ann@example.org>\nSubject: "
           + subject + "\n\n" + body + "\n";
}

MaildirEntry fresh(const QByteArray &name)
{
    return {maildirUnique(name), name, false};
}
MaildirEntry read(const QByteArray &name)
{
    return {maildirUnique(name), name, true};
}

} // namespace

Q_DECLARE_METATYPE(QList<MaildirEntry>)
Q_DECLARE_METATYPE(MessageFate)

class WatchReadingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettingsAndData(); }

    void maildirNames_data()
    {
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArray>("unique");
        QTest::addColumn<bool>("seen");
        QTest::addRow("new, no flags") << QByteArray("1700000000.M1P2.host") << QByteArray("1700000000.M1P2.host") << false;
        QTest::addRow("read by mutt") << QByteArray("1700000000.M1P2.host:2,S") << QByteArray("1700000000.M1P2.host") << true;
        QTest::addRow("replied and seen") << QByteArray("17.M1.h:2,RS") << QByteArray("17.M1.h") << true;
        QTest::addRow("flagged, not seen") << QByteArray("17.M1.h:2,F") << QByteArray("17.M1.h") << false;
        QTest::addRow("mbsync's uid in the name") << QByteArray("17.1_2.h,U=12:2,S") << QByteArray("17.1_2.h,U=12") << true;
        QTest::addRow("no info, S in the name") << QByteArray("17.S.host") << QByteArray("17.S.host") << false;
        QTest::addRow("old-style info") << QByteArray("17.M1.h:1,S") << QByteArray("17.M1.h") << false;
    }
    void maildirNames()
    {
        QFETCH(QByteArray, fileName);
        QTEST(maildirUnique(fileName), "unique");
        QTEST(maildirHasFlag(fileName, 'S'), "seen");
    }

    void fateOfAShownMessage_data()
    {
        QTest::addColumn<QList<MaildirEntry>>("entries");
        QTest::addColumn<MessageFate>("fate");
        QTest::addRow("still in new") << QList{fresh("a.1.h"), fresh("b.1.h")} << MessageFate::Unread;
        QTest::addRow("moved to cur, not seen") << QList{read("a.1.h:2,")} << MessageFate::Unread;
        QTest::addRow("seen in cur") << QList{read("a.1.h:2,S")} << MessageFate::Seen;
        QTest::addRow("seen and trashed") << QList{read("a.1.h:2,ST")} << MessageFate::Seen;
        QTest::addRow("removed") << QList{fresh("b.1.h"), read("c.1.h:2,S")} << MessageFate::Removed;
        QTest::addRow("a longer name with the same start") << QList{read("a.1.hx:2,S")} << MessageFate::Removed;
        QTest::addRow("empty folder") << QList<MaildirEntry>{} << MessageFate::Removed;
    }
    void fateOfAShownMessage()
    {
        QFETCH(QList<MaildirEntry>, entries);
        QTEST(maildirFate(entries, "a.1.h"), "fate");
    }

    // A Maildir on disk: new/ and cur/ with subfolders; dot files are deliveries in progress.
    void listsAMaildirAndItsSubfolders()
    {
        const QString root = temporaryRoot() + QStringLiteral("/Maildir");
        for (const QString &sub : {QString(), QStringLiteral("/.Work"), QStringLiteral("/.Lists.Qt")})
            for (const char *part : {"/new", "/cur", "/tmp"})
                QVERIFY(QDir().mkpath(root + sub + QLatin1String(part)));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/.NotAMaildir/new")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/courierimapkeywords")));
        writeTestFile(root + QStringLiteral("/new/1.a.h"), "x");
        writeTestFile(root + QStringLiteral("/new/.nfs0001"), "x");
        writeTestFile(root + QStringLiteral("/cur/2.b.h:2,S"), "x");
        writeTestFile(root + QStringLiteral("/tmp/3.c.h"), "x");
        QCOMPARE(maildirFolders(root), (QStringList{root, root + QStringLiteral("/.Lists.Qt"), root + QStringLiteral("/.Work")}));
        const std::optional<QList<MaildirEntry>> entries = listMaildir(root);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 2);
        QCOMPARE(maildirFate(*entries, "1.a.h"), MessageFate::Unread);
        QCOMPARE(maildirFate(*entries, "2.b.h"), MessageFate::Seen);
        QVERIFY(!listMaildir(root + QStringLiteral("/.NotAMaildir")));
        QVERIFY(!isMaildir(root + QStringLiteral("/.NotAMaildir")));
    }

    void cutsAnMbox_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QByteArray>>("subjects");
        QTest::addColumn<qint64>("end"); // -1: the whole data
        const QByteArray one = mboxMessage("One");
        const QByteArray two = mboxMessage("Two", "A line.\nFrom the start of a line, not after a blank\n");
        const QByteArray three = mboxMessage("Three", "\n>From quoted\n");
        QTest::addRow("empty") << QByteArray() << QList<QByteArray>{} << qint64(0);
        QTest::addRow("one") << one << QList<QByteArray>{"One"} << qint64(-1);
        QTest::addRow("three, body lines that start with From") << one + two + three << QList<QByteArray>{"One", "Two", "Three"} << qint64(-1);
        QTest::addRow("last one half written") << one + two.left(60) << QList<QByteArray>{"One"} << qint64(one.size());
        QTest::addRow("last one without its closing empty line") << one + two.chopped(1) << QList<QByteArray>{"One"} << qint64(one.size());
        QTest::addRow("CR LF lines") << QByteArray(one).replace("\n", "\r\n") << QList<QByteArray>{"One"} << qint64(-1);
        QTest::addRow("not an mbox") << QByteArray("Subject: x\n\nbody\n\n") << QList<QByteArray>{} << qint64(0);
        QTest::addRow("blank lines before the first") << "\n\n" + one << QList<QByteArray>{"One"} << qint64(-1);
    }
    void cutsAnMbox()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<QByteArray>, subjects);
        QFETCH(qint64, end);
        const qint64 base = 1000;
        const MboxCut cut = cutMbox(data, base);
        QCOMPARE(cut.end, base + (end < 0 ? data.size() : end));
        QList<QByteArray> found;
        for (const MboxSpan &span : cut.messages) {
            const QByteArray text = mboxMessageText(QByteArrayView(data).sliced(span.offset - base, span.length));
            const qsizetype at = text.indexOf("Subject: ");
            found.append(text.mid(at + 9, text.indexOf('\n', at) - at - 9).trimmed());
        }
        QCOMPARE(found, subjects);
    }

    // The end of the whole messages, from the last bytes of a file of 1000 bytes.
    void wholeEndOfAnMbox_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<qint64>("tailStart");
        QTest::addColumn<qint64>("end");
        QTest::addRow("closed") << QByteArray("body\n\n") << qint64(993) << qint64(1000);
        QTest::addRow("closed, CR LF") << QByteArray("body\r\n\r\n") << qint64(991) << qint64(1000);
        QTest::addRow("last one half written") << QByteArray("a\n\nFrom x  Sat\nSubj") << qint64(982) << qint64(985);
        QTest::addRow("the only one half written") << QByteArray("From x  Sat\nSubj") << qint64(0) << qint64(0);
        QTest::addRow("a body line From, not after a blank") << QByteArray("a\n\nFrom x\nFrom y\nb") << qint64(984) << qint64(987);
        QTest::addRow("a message longer than the tail") << QByteArray("xxxx") << qint64(996) << qint64(1000);
        QTest::addRow("empty file") << QByteArray() << qint64(1000) << qint64(1000);
    }
    void wholeEndOfAnMbox()
    {
        QFETCH(QByteArray, tail);
        QFETCH(qint64, tailStart);
        QTEST(mboxWholeEnd(tail, tailStart, 1000), "end");
    }

    void messageTextOfAnMbox()
    {
        const QByteArray text = mboxMessageText(mboxMessage("Hi", "a\n>From quoted\n>>From twice\n"));
        QCOMPARE(text, QByteArray("From: Ann <ann@example.org>\nSubject: Hi\n\na\nFrom quoted\n>From twice\n"));
    }

    // What is new since the last look, in the order of the looks of one Maildir.
    void newMaildirMessages()
    {
        WatchState state;
        // The first look: what is there was there before.
        QVERIFY(takeNewMaildirMessages(state, {{"", {fresh("old.1"), read("older.1:2,S")}}}).isEmpty());
        QVERIFY(state.stored);
        // A delivery, and one straight into cur/ (a message seen elsewhere: not announced).
        QList<NewMaildirMessage> found =
            takeNewMaildirMessages(state, {{"", {fresh("old.1"), read("older.1:2,S"), fresh("new.2"), read("elsewhere.3:2,S")}}});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().entry.unique, QByteArray("new.2"));
        // Read by a mail program and moved to cur/: nothing new.
        QVERIFY(takeNewMaildirMessages(state, {{"", {fresh("old.1"), read("new.2:2,S")}}}).isEmpty());
        // A subfolder that could not be listed keeps its messages in mind...
        QVERIFY(takeNewMaildirMessages(state, {{"", {fresh("old.1"), read("new.2:2,S")}}, {".Work", {fresh("w.1")}}}).size() == 1);
        QVERIFY(takeNewMaildirMessages(state, {{"", {fresh("old.1")}}}).isEmpty());
        QVERIFY(takeNewMaildirMessages(state, {{"", {fresh("old.1")}}, {".Work", {fresh("w.1")}}}).isEmpty());
        // ... and a subfolder made later holds new mail.
        found = takeNewMaildirMessages(state, {{"", {fresh("old.1")}}, {".Work", {fresh("w.1")}}, {".Lists", {fresh("l.1"), fresh("l.2")}}});
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.first().subfolder, QByteArray(".Lists"));
        // A message removed and delivered again under its name is new again.
        QVERIFY(takeNewMaildirMessages(state, {{"", {}}, {".Work", {fresh("w.1")}}, {".Lists", {fresh("l.1"), fresh("l.2")}}}).isEmpty());
        QCOMPARE(takeNewMaildirMessages(state, {{"", {fresh("old.1")}}, {".Work", {fresh("w.1")}}, {".Lists", {fresh("l.1"), fresh("l.2")}}}).size(), 1);
    }

    void stateOutlivesTheService()
    {
        WatchState state;
        takeNewMaildirMessages(state, {{"", {fresh("a.1"), fresh("name with blanks:and%")}}, {".Sub", {read("b.2:2,S")}}});
        state.device = 12;
        state.inode = 34;
        state.size = 5000;
        state.offset = 4990;
        state.tail = QByteArray("end of\nthe mbox\n\0\xff", 18);
        const QString path = watchStatePath(QStringLiteral("/home/ann/Maildir"));
        QVERIFY(path.startsWith(temporaryRoot()));
        QCOMPARE(watchStatePath(QStringLiteral("/home/ann/Maildir/")), path);
        QVERIFY(watchStatePath(QStringLiteral("/home/ann/mbox")) != path);
        QVERIFY(saveWatchState(path, state));
        const WatchState back = loadWatchState(path);
        QVERIFY(back.stored);
        QCOMPARE(back.known, state.known);
        QCOMPARE(back.subfolders, state.subfolders);
        QCOMPARE(back.device, state.device);
        QCOMPARE(back.inode, state.inode);
        QCOMPARE(back.size, state.size);
        QCOMPARE(back.offset, state.offset);
        QCOMPARE(back.tail, state.tail);
    }

    void damagedStateIsAFirstLook_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("cut short") << QByteArray("mailwick-watch 1\nknown /a\n");
        QTest::addRow("another format") << QByteArray("version 9\nend\n");
    }
    void damagedStateIsAFirstLook()
    {
        QFETCH(QByteArray, content);
        const QString path = writeTestFile(temporaryRoot() + QStringLiteral("/state"), content);
        QVERIFY(!loadWatchState(path).stored);
        QVERIFY(!loadWatchState(temporaryRoot() + QStringLiteral("/missing")).stored);
    }

    void mboxActions_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<quint64>("inode");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<MboxAction>("action");
        // The state: inode 7, size 100, read to 90, tail "abc".
        QTest::addRow("never seen") << false << quint64(7) << qint64(100) << QByteArray("abc") << MboxAction::ReadAgain;
        QTest::addRow("unchanged, read to the end") << true << quint64(7) << qint64(90) << QByteArray("abc") << MboxAction::ReadOn;
        QTest::addRow("grown") << true << quint64(7) << qint64(300) << QByteArray("abc") << MboxAction::ReadOn;
        QTest::addRow("same size, half a message left") << true << quint64(7) << qint64(100) << QByteArray("abc") << MboxAction::ReadOn;
        QTest::addRow("replaced by another file") << true << quint64(8) << qint64(300) << QByteArray("abc") << MboxAction::ReadAgain;
        QTest::addRow("shrunk: compacted") << true << quint64(7) << qint64(50) << QByteArray() << MboxAction::ReadAgain;
        QTest::addRow("rewritten in place") << true << quint64(7) << qint64(300) << QByteArray("xyz") << MboxAction::ReadAgain;
    }
    void mboxActions()
    {
        QFETCH(bool, stored);
        QFETCH(quint64, inode);
        QFETCH(qint64, size);
        QFETCH(QByteArray, tail);
        WatchState state;
        state.stored = stored;
        state.device = 1;
        state.inode = 7;
        state.size = 100;
        state.offset = 90;
        state.tail = "abc";
        QTEST(mboxAction(state, {1, inode, size, tail}), "action");
        state.stored = true;
        state.size = 90;
        QCOMPARE(mboxAction(state, {1, 7, 90, "abc"}), MboxAction::Nothing);
    }

    // Messages found at moments (ms) in one folder, with a limit of 5: how many get a dialog.
    void floods_data()
    {
        QTest::addColumn<QList<qint64>>("moments");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<int>>("own");
        QTest::addRow("one at a time") << QList<qint64>{0, 100, 200} << QList<int>{1, 1, 1} << QList<int>{1, 1, 1};
        QTest::addRow("five at once") << QList<qint64>{0} << QList<int>{5} << QList<int>{5};
        QTest::addRow("six at once: a flood") << QList<qint64>{0} << QList<int>{6} << QList<int>{0};
        QTest::addRow("ten thousand at once") << QList<qint64>{0} << QList<int>{10000} << QList<int>{0};
        QTest::addRow("a trickle that becomes a flood") << QList<qint64>{0, 500, 1000, 1500} << QList<int>{2, 2, 2, 2} << QList<int>{2, 2, 1, 0};
        QTest::addRow("the same trickle, slower") << QList<qint64>{0, 2000, 4000, 6000} << QList<int>{3, 3, 3, 3} << QList<int>{3, 3, 3, 3};
        QTest::addRow("a flood, then quiet, then one") << QList<qint64>{0, 1000, 3500} << QList<int>{50, 50, 1} << QList<int>{0, 0, 1};
    }
    void floods()
    {
        QFETCH(QList<qint64>, moments);
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, own);
        BurstCounter counter;
        QList<int> got;
        for (qsizetype i = 0; i < moments.size(); ++i)
            got.append(counter.admit(moments[i], counts[i], 5));
        QCOMPARE(got, own);
    }

    void oneWarningPerTrouble()
    {
        TroubleNotice notice;
        QVERIFY(notice.failed(QStringLiteral("it is not there")));
        QVERIFY(!notice.failed(QStringLiteral("it is not there")));
        QVERIFY(!notice.failed(QStringLiteral("Permission denied")));
        QVERIFY(notice.troubled());
        notice.recovered();
        QVERIFY(!notice.troubled());
        QVERIFY(notice.failed(QStringLiteral("it is not there")));
    }

    // A writer's lock, each kind a mail program takes, keeps the reader out.
    void mboxLocks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("none") << QString();
        QTest::addRow("dot-lock") << QStringLiteral("dot");
        QTest::addRow("fcntl") << QStringLiteral("fcntl");
        QTest::addRow("flock") << QStringLiteral("flock");
    }
    void mboxLocks()
    {
        QFETCH(QString, kind);
        const QString mbox = writeTestFile(temporaryRoot() + QStringLiteral("/locked-mbox"), mboxMessage("x"));
        QFile::remove(mbox + QStringLiteral(".lock"));
        QProcess holder;
        if (kind == QLatin1String("dot")) {
            writeTestFile(mbox + QStringLiteral(".lock"), "");
        } else if (!kind.isEmpty()) {
            // Held by another process, as a mail program holds it.
            const QString script = kind == QLatin1String("fcntl")
                ? QStringLiteral("import fcntl,sys,time\nf=open(sys.argv[1],'r+')\nfcntl.lockf(f,fcntl.LOCK_EX)\nprint('held',flush=True)\ntime.sleep(30)\n")
                : QStringLiteral("import fcntl,sys,time\nf=open(sys.argv[1],'r+')\nfcntl.flock(f,fcntl.LOCK_EX)\nprint('held',flush=True)\ntime.sleep(30)\n");
            holder.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, mbox});
            QVERIFY(holder.waitForReadyRead(10000));
        }
        QCOMPARE(mailboxBeingWritten(mbox), !kind.isEmpty());
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished();
        }
        QFile::remove(mbox + QStringLiteral(".lock"));
        QVERIFY(!mailboxBeingWritten(mbox));
    }
};

MAILWICK_TEST_CORE_MAIN(WatchReadingTest)
#include "tst_watchreading.moc"
