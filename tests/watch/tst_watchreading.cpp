// Reading watched folders: Maildir names and flags, cutting an mbox, what is new since the
// last look, floods and warnings, each decided without a window.
#include "TestEnvironment.h"
#include "platform/MailboxLock.h"
#include "watch/MaildirFolder.h"
#include "watch/MboxFile.h"
#include "watch/MboxState.h"
#include "watch/WatchState.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// One mbox entry: a From separator line, From and Subject headers, a blank line, the body and a
// closing blank line.
QByteArray mboxMessage(const QByteArray &subject, const QByteArray &body = "Hello.\n")
{
    return "From ann@example.org  Sat Dec 12 16:07:28 2026\nFrom: Ann <ann@example.org>\nSubject: "
           + subject + "\n\n" + body + "\n";
}

// As a mail reader marks a message read in place.
QByteArray markedRead(QByteArray entry)
{
    return entry.replace("\n\n", "\nStatus: RO\nX-Status: A\nX-UID: 7\nContent-Length: 7\nLines: 1\n\n");
}

// Returns the rest of the first line after "Subject: " (9 bytes), trimmed, or empty when there is
// none; trimming drops a trailing CR, so CR LF data gives the same subjects.
QByteArray subjectOf(QByteArrayView text)
{
    const qsizetype at = text.indexOf("Subject: ");
    return at < 0 ? QByteArray() : text.sliced(at + 9, text.indexOf('\n', at) - at - 9).trimmed().toByteArray();
}

// Folder data a mail server can put first in an mbox; mboxFolderData recognises it, and the mbox
// rows expect it never to be told as new mail.
const QByteArray kFolderData =
    "From MAILER_DAEMON  Sat Dec 12 16:00:00 2026\nFrom: Mail System Internal Data <MAILER-DAEMON@example.org>\n"
    "Subject: DON'T DELETE THIS MESSAGE -- FOLDER INTERNAL DATA\nX-IMAP: 1765555555 0000000002\nStatus: RO\n\n"
    "This text is part of the internal format of your mail folder, and is not\na real message.\n\n";

// An entry as listed from new/: its unique part, its full name and false for the directory.
MaildirEntry fresh(const QByteArray &name)
{
    return {maildirUnique(name), name, false};
}
// An entry as listed from cur/; the true says where it lies, not that it is seen, which only the S
// flag decides.
MaildirEntry read(const QByteArray &name)
{
    return {maildirUnique(name), name, true};
}

} // namespace

// Lets the lists of entries and the fates serve as test data columns.
Q_DECLARE_METATYPE(QList<MaildirEntry>)
Q_DECLARE_METATYPE(MessageFate)

class WatchReadingTest : public QObject {
    Q_OBJECT
private slots:
    // Settings and stored data are cleared before each test, so state files of one test never
    // reach the next.
    void init() { clearSettingsAndData(); }

    // Only ":2," info carries flags: a comma inside the unique part stays in it, an S elsewhere in
    // the name means nothing, and ":1," info is cut off yet gives no flags.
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

    // The fate of the message whose unique part is a.1.h: unread while in new/ or in cur/ without
    // S, seen once S is among its flags, removed when no entry has exactly that unique part.
    void fateOfAShownMessage_data()
    {
        QTest::addColumn<QList<MaildirEntry>>("entries");
        QTest::addColumn<MessageFate>("fate");
        QTest::addRow("still in new") << QList{fresh("a.1.h"), fresh("b.1.h")} << MessageFate::Unread;
        QTest::addRow("moved to cur, not seen") << QList{read("a.1.h:2,")} << MessageFate::Unread;
        QTest::addRow("seen in cur") << QList{read("a.1.h:2,S")} << MessageFate::Seen;
        QTest::addRow("seen and trashed") << QList{read("a.1.h:2,ST")} << MessageFate::Seen;
        QTest::addRow("removed") << QList{fresh("b.1.h"), read("c.1.h:2,S")} << MessageFate::Removed;
        // a.1.hx only starts like a.1.h, so it is another message and a.1.h counts as removed.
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
        // The root and two subfolders each get new/, cur/ and tmp/; .NotAMaildir gets only new/,
        // and the last directory has no leading dot, so neither counts as a subfolder.
        const QString root = temporaryRoot() + QStringLiteral("/Maildir");
        for (const QString &sub : {QString(), QStringLiteral("/.Work"), QStringLiteral("/.Lists.Qt")})
            for (const char *part : {"/new", "/cur", "/tmp"})
                QVERIFY(QDir().mkpath(root + sub + QLatin1String(part)));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/.NotAMaildir/new")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/courierimapkeywords")));
        writeTestFile(root + QStringLiteral("/new/1.a.h"), "x");
        // Starts with a dot, so it is not listed, leaving the new/ message as the only entry from
        // there.
        writeTestFile(root + QStringLiteral("/new/.nfs0001"), "x");
        writeTestFile(root + QStringLiteral("/cur/2.b.h:2,S"), "x");
        // tmp/ is not listed either, so the two entries are 1.a.h and 2.b.h:2,S.
        writeTestFile(root + QStringLiteral("/tmp/3.c.h"), "x");
        // The root first, then the subfolders sorted by name: .Lists.Qt before .Work.
        QCOMPARE(maildirFolders(root), (QStringList{root, root + QStringLiteral("/.Lists.Qt"), root + QStringLiteral("/.Work")}));
        const std::optional<QList<MaildirEntry>> entries = listMaildir(root);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 2);
        QCOMPARE(maildirFate(*entries, "1.a.h"), MessageFate::Unread);
        QCOMPARE(maildirFate(*entries, "2.b.h"), MessageFate::Seen);
        // A folder without cur/ and tmp/ gives no list at all, not an empty one.
        QVERIFY(!listMaildir(root + QStringLiteral("/.NotAMaildir")));
        QVERIFY(!isMaildir(root + QStringLiteral("/.NotAMaildir")));
    }

    // Each row is mbox data and the subjects cutMbox should find: the messages a next From line
    // closes, and the one that runs to the end.
    void cutsAnMbox_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QByteArray>>("subjects"); // of the messages a next one closes
        QTest::addColumn<QByteArray>("last");             // of the one that runs to the end
        const QByteArray one = mboxMessage("One");
        // A body line that starts with From but does not follow a blank line does not begin a
        // message.
        const QByteArray two = mboxMessage("Two", "A line.\nFrom the start of a line, not after a blank\n");
        const QByteArray three = mboxMessage("Three", "\n>From quoted\n");
        QTest::addRow("empty") << QByteArray() << QList<QByteArray>{} << QByteArray();
        QTest::addRow("one") << one << QList<QByteArray>{} << QByteArray("One");
        QTest::addRow("three, body lines that start with From") << one + two + three << QList<QByteArray>{"One", "Two"} << QByteArray("Three");
        // Ninety bytes of two run through its From, From: and Subject lines and the blank line
        // into the body's first letter, so Two is last and One is closed.
        QTest::addRow("last one half written") << one + two.left(90) << QList<QByteArray>{"One"} << QByteArray("Two");
        // Three bytes are no whole From line, so nothing is closed and One runs to the end, those
        // bytes included.
        QTest::addRow("a next From line cut short") << one + two.left(3) << QList<QByteArray>{} << QByteArray("One");
        QTest::addRow("CR LF lines") << QByteArray(one + two).replace("\n", "\r\n") << QList<QByteArray>{"One"} << QByteArray("Two");
        // Data that does not start with a From line gives no messages and no last one.
        QTest::addRow("not an mbox") << QByteArray("Subject: x\n\nbody\n\n") << QList<QByteArray>{} << QByteArray();
        QTest::addRow("blank lines before the first") << "\n\n" + one + two << QList<QByteArray>{"One"} << QByteArray("Two");
    }
    // Spans are file offsets counted from base, so base is subtracted to slice data; closed
    // messages go through mboxMessageText before their subject is read, the last one is sliced
    // raw.
    void cutsAnMbox()
    {
        QFETCH(QByteArray, data);
        const qint64 base = 1000;
        const MboxCut cut = cutMbox(data, base);
        QList<QByteArray> found;
        for (const MboxSpan &span : cut.messages)
            found.append(subjectOf(mboxMessageText(QByteArrayView(data).sliced(span.offset - base, span.length))));
        QTEST(found, "subjects");
        QTEST(cut.last ? subjectOf(QByteArrayView(data).sliced(cut.last->offset - base, cut.last->length)) : QByteArray(), "last");
        // The last message always reaches the end of the data.
        if (cut.last)
            QCOMPARE(cut.last->offset + cut.last->length, base + data.size());
        // end is where the last closed message ends, or base when none is closed.
        QCOMPARE(cut.end, cut.messages.isEmpty() ? base : cut.messages.last().offset + cut.messages.last().length);
    }

    void messageTextOfAnMbox()
    {
        // The From line and the closing blank line go, and one > comes off each quoted From line:
        // ">>From" becomes ">From".
        const QByteArray text = mboxMessageText(mboxMessage("Hi", "a\n>From quoted\n>>From twice\n"));
        QCOMPARE(text, QByteArray("From: Ann <ann@example.org>\nSubject: Hi\n\na\nFrom quoted\n>From twice\n"));
    }

    // What is new since the last look, in the order of the looks of one Maildir.
    void newMaildirMessages()
    {
        // One state runs through every look below; each call both reports what is new and updates
        // the state.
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
        // With .Work missing from the looks, w.1 stays known, so the next look, where it is back,
        // reports nothing.
        QVERIFY(takeNewMaildirMessages(state, {{"", {fresh("old.1")}}}).isEmpty());
        QVERIFY(takeNewMaildirMessages(state, {{"", {fresh("old.1")}}, {".Work", {fresh("w.1")}}}).isEmpty());
        // ... and a subfolder made later holds new mail.
        found = takeNewMaildirMessages(state, {{"", {fresh("old.1")}}, {".Work", {fresh("w.1")}}, {".Lists", {fresh("l.1"), fresh("l.2")}}});
        // Both messages of a subfolder that appears after the first look are new; the one result
        // reported comes from .Lists.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.first().subfolder, QByteArray(".Lists"));
        // A message removed and delivered again under its name is new again.
        QVERIFY(takeNewMaildirMessages(state, {{"", {}}, {".Work", {fresh("w.1")}}, {".Lists", {fresh("l.1"), fresh("l.2")}}}).isEmpty());
        QCOMPARE(takeNewMaildirMessages(state, {{"", {fresh("old.1")}}, {".Work", {fresh("w.1")}}, {".Lists", {fresh("l.1"), fresh("l.2")}}}).size(), 1);
    }

    void stateOutlivesTheService()
    {
        WatchState state;
        // A name with blanks, a colon and a percent sign must survive the state file.
        takeNewMaildirMessages(state, {{"", {fresh("a.1"), fresh("name with blanks:and%")}}, {".Sub", {read("b.2:2,S")}}});
        state.device = 12;
        state.inode = 34;
        state.size = 5000;
        state.offset = 4990;
        state.mboxMessages = {{mboxIdentity(mboxMessage("a")), 0, 120}, {mboxIdentity(mboxMessage("b")), 120, 4870}};
        // The same identity twice: both must come back after loading.
        state.mboxGone = {mboxIdentity(mboxMessage("c")), mboxIdentity(mboxMessage("c"))};
        // The path depends on the watched folder alone: inside the temporary root, the same with a
        // trailing slash, another for another folder.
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
        QCOMPARE(back.mboxMessages, state.mboxMessages);
        QCOMPARE(back.mboxGone, state.mboxGone);
    }

    // An empty file, a file that stops partway and a file in another format.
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
        // Each of these, and a missing file, loads with stored false, as on a first look.
        QVERIFY(!loadWatchState(path).stored);
        QVERIFY(!loadWatchState(temporaryRoot() + QStringLiteral("/missing")).stored);
    }

    // What mail programs and people do to an mbox, one look after each step (the first look
    // learns what is there): which messages each look finds new. Each step gives the file, whether
    // it is still the same file (its inode) and whether it has settled.
    void mboxStates_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QList<bool>>("sameFile");
        QTest::addColumn<QList<bool>>("settled");
        QTest::addColumn<QList<QByteArray>>("told"); // per look, the subjects found new, joined by ","
        const QByteArray a = mboxMessage("A"), b = mboxMessage("B"), n = mboxMessage("N"), next = mboxMessage("Next");
        // A message with a blank line inside its body, and its first write up to and including
        // that line (the 17 bytes of "First paragraph\n\n"), which looks like a whole entry.
        QByteArray split = mboxMessage("N", "First paragraph\n\nSecond paragraph\n");
        const QByteArray firstWrite = split.left(split.indexOf("First paragraph\n\n") + 17);
        const QList<bool> yes2{true, true}, yes3{true, true, true}, yes4{true, true, true, true};
        // Each appended message is told once, at the first look that sees it.
        QTest::addRow("appended") << QList{a + b, a + b + n, a + b + n + next} << yes3 << yes3 << QList<QByteArray>{"", "N", "Next"};
        // While the file has not settled, the first write is held back; N is told only at the look
        // where it is whole and settled.
        QTest::addRow("a message in two writes, the first ending at an empty line")
            << QList{a, a + firstWrite, a + split, a + split + next} << yes4 << QList{true, false, true, true}
            << QList<QByteArray>{"", "", "N", "Next"};
        // Though the file has not settled, the start of the next entry closes N, so N is told and
        // the part after it is not.
        QTest::addRow("the next message closes the one before")
            << QList{a, a + firstWrite + n.left(30)} << yes2 << QList{true, false} << QList<QByteArray>{"", "N"};
        // Headers rewritten by a reader keep each message's identity, so nothing is told until a
        // real new one arrives.
        QTest::addRow("old mail marked read in place") << QList{a + b, markedRead(a) + markedRead(b), markedRead(a) + markedRead(b) + next}
                                                       << yes3 << yes3 << QList<QByteArray>{"", "", "Next"};
        QTest::addRow("marked read, and mail came meanwhile") << QList{a + b, markedRead(a) + markedRead(b) + n} << yes2 << yes2
                                                              << QList<QByteArray>{"", "N"};
        // A deleted, B rewritten in place, N and then Next added: only N and Next are new.
        QTest::addRow("compacted, and mail came meanwhile") << QList{a + b, markedRead(b) + n, markedRead(b) + n + next} << yes3 << yes3
                                                            << QList<QByteArray>{"", "N", "Next"};
        // Reordering keeps every identity, so nothing is told.
        QTest::addRow("reordered by a reader") << QList{a + b + n, n + b + a} << yes2 << yes2 << QList<QByteArray>{"", ""};
        // A new file with the same content tells nothing; only the message added afterwards is
        // new.
        QTest::addRow("put back by a copy, a new file") << QList{a + b, a + b, a + b + next} << QList{true, false, true} << yes3
                                                        << QList<QByteArray>{"", "", "Next"};
        // Emptied and written back piece by piece while unsettled: nothing returns as new, and
        // only Next, added later, is told.
        QTest::addRow("put back by a copy bit by bit, in place")
            << QList{a + b, QByteArray(), a.left(20), a + b.left(40), a + b, a + b + next} << QList{true, true, true, true, true, true}
            << QList{true, true, false, false, true, true} << QList<QByteArray>{"", "", "", "", "", "Next"};
        // A message deleted and appended again is not told again, unlike a Maildir name delivered
        // again.
        QTest::addRow("a message deleted and put back") << QList{a + b, b, b + a} << yes3 << yes3 << QList<QByteArray>{"", "", ""};
        // A second copy of a message already known is told as a new message.
        QTest::addRow("the same message twice") << QList{a, a + a} << yes2 << yes2 << QList<QByteArray>{"", "A"};
        QTest::addRow("dovecot's folder data put first") << QList{a, kFolderData + markedRead(a) + n} << yes2 << yes2
                                                         << QList<QByteArray>{"", "N"};
        QTest::addRow("only dovecot's folder data, then mail") << QList{kFolderData, kFolderData + n} << yes2 << yes2
                                                               << QList<QByteArray>{"", "N"};
        QTest::addRow("an empty mbox gets mail") << QList{QByteArray(), n} << yes2 << yes2 << QList<QByteArray>{"", "N"};
        // Data that is no mbox tells nothing, even after an entry is appended to it.
        QTest::addRow("not an mbox") << QList{QByteArray("Subject: x\n\nbody\n"), QByteArray("Subject: x\n\nbody\n") + n} << yes2 << yes2
                                     << QList<QByteArray>{"", ""};
    }
    // Each step reads its file through a buffer, calling lookAtMbox until a look is complete; the
    // part size caps what one call reads, 64 MiB taking a file in one call and 40 bytes forcing
    // many, and both must tell the same.
    void mboxStates()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QList<bool>, sameFile);
        QFETCH(QList<bool>, settled);
        QFETCH(QList<QByteArray>, told);
        // Read whole, and a few bytes at a time: the parts change nothing.
        for (const qint64 partBytes : {qint64(64) * 1024 * 1024, qint64(40)}) {
            WatchState state;
            for (qsizetype step = 0; step < files.size(); ++step) {
                QByteArray data = files[step];
                QBuffer file(&data);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QList<QByteArray> found;
                for (int looks = 0;; ++looks) {
                    // Stops a look that never completes from looping forever.
                    QVERIFY(looks < 1000);
                    const MboxLook look = lookAtMbox(file, data.size(), sameFile[step], settled[step], partBytes, state);
                    for (const MboxMessage &message : look.fresh)
                        found.append(subjectOf(data.mid(message.offset, message.length)));
                    if (look.complete)
                        break;
                }
                QVERIFY2(found.join(',') == told[step], qPrintable(QStringLiteral("look %1, parts of %2: %3").arg(step).arg(partBytes).arg(QString::fromUtf8(found.join(',')))));
                // The state of the look outlives the service.
                const QString path = temporaryRoot() + QStringLiteral("/mbox.state");
                // After each step the state must come back from its file with the same mbox
                // messages and gone identities.
                QVERIFY(saveWatchState(path, state));
                const WatchState back = loadWatchState(path);
                QCOMPARE(back.mboxMessages, state.mboxMessages);
                QCOMPARE(back.mboxGone, state.mboxGone);
            }
        }
    }

    // What a mail reader rewrites in a header leaves a message's identity as it was; what
    // makes it another message does not.
    void mboxIdentities_data()
    {
        QTest::addColumn<QByteArray>("changed");
        QTest::addColumn<bool>("same");
        const QByteArray entry = mboxMessage("Hi", "Body\n");
        // Status, UID and size headers, as written in by a reader, are not part of the identity.
        QTest::addRow("flags, UID and sizes written in") << markedRead(entry) << true;
        // A folded keywords header and a lower-case x-status are left out too.
        QTest::addRow("keywords folded over two lines")
            << QByteArray(entry).replace("\n\n", "\nX-Keywords: $Label1\n $Label2\nx-status: F\n\n") << true;
        QTest::addRow("CR LF lines") << QByteArray(entry).replace("\n", "\r\n") << true;
        QTest::addRow("another From line") << QByteArray(entry).replace("Sat Dec 12", "Sun Dec 13") << true;
        // The body is not part of the identity.
        QTest::addRow("another body") << mboxMessage("Hi", "Other\n") << true;
        QTest::addRow("another subject") << mboxMessage("Ho", "Body\n") << false;
        // A header field a filter adds makes another message.
        QTest::addRow("a field added by a filter") << QByteArray(entry).replace("\n\n", "\nX-Spam: yes\n\n") << false;
        QTest::addRow("a status field in the body") << QByteArray(entry).replace("Body\n", "Status: RO\n") << true;
    }
    void mboxIdentities()
    {
        QFETCH(QByteArray, changed);
        const QByteArray entry = mboxMessage("Hi", "Body\n");
        QTEST(mboxIdentity(changed) == mboxIdentity(entry), "same");
        // kFolderData is recognised as folder data, an ordinary entry is not.
        QVERIFY(mboxFolderData(kFolderData));
        QVERIFY(!mboxFolderData(entry));
    }

    // When the last message of an mbox counts as whole: looks at moments (ms), each at a size of
    // the file (-1: locked), the file last changed `age` ms before by its own clock.
    void mboxSettles_data()
    {
        QTest::addColumn<QList<qint64>>("moments");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QList<bool>>("settled"); // at each unlocked look
        // Ten bytes unchanged: not settled at 1000 ms, settled at 2000, two seconds after it was
        // first seen.
        QTest::addRow("unchanged for two seconds") << QList<qint64>{0, 1000, 2000} << QList{10, 10, 10} << qint64(0) << QList{false, false, true};
        // The size changes at 1000, so 2500 is too soon and 3000, two seconds after the change,
        // settles.
        QTest::addRow("a second write a second later") << QList<qint64>{0, 1000, 2500, 3000} << QList{10, 20, 20, 20} << qint64(0)
                                                        << QList{false, false, false, true};
        // A file last changed a minute before by its own clock settles at the first look.
        QTest::addRow("last changed a minute ago") << QList<qint64>{0} << QList{10} << qint64(60000) << QList{true};
        // The lock at 1000 restarts the count, so the look at 2000 is too soon and 3000 settles.
        QTest::addRow("a lock let go") << QList<qint64>{0, 1000, 2000, 3000} << QList{10, -1, 10, 10} << qint64(0) << QList{false, false, true};
        // The lock at 0 outweighs the file's age: at 500 not settled, at 2000, two seconds after
        // the lock, settled.
        QTest::addRow("an old file, its lock just let go") << QList<qint64>{0, 500, 2000} << QList{-1, 10, 10} << qint64(60000)
                                                           << QList{false, true};
    }
    void mboxSettles()
    {
        QFETCH(QList<qint64>, moments);
        QFETCH(QList<int>, sizes);
        QFETCH(qint64, age);
        // Only the third number, the size, changes from look to look; the others stay fixed.
        MboxSettle settle;
        QList<bool> got;
        for (qsizetype i = 0; i < moments.size(); ++i) {
            if (sizes[i] < 0)
                settle.locked(moments[i]);
            else
                got.append(settle.settled({1, 2, sizes[i], 3}, moments[i], age));
        }
        QTEST(got, "settled");
    }

    // A lock held without a break for longer than the mail tools allow one is held too long;
    // a look that finds it let go starts the count again.
    void mboxLockedTooLong()
    {
        // The longest a lock may be held, in ms.
        const qint64 rule = qint64(kMailboxLockStaleSeconds) * 1000;
        MboxSettle settle;
        settle.locked(0);
        settle.locked(rule);
        // Held exactly the allowed time is not yet too long; one ms more is.
        QVERIFY(!settle.lockedTooLong(rule));
        settle.locked(rule + 1);
        QVERIFY(settle.lockedTooLong(rule + 1));
        // An unlocked look in between resets the count, so the lock at rule + 3 starts anew.
        settle.settled({1, 2, 3, 4}, rule + 2, 0);
        settle.locked(rule + 3);
        QVERIFY(!settle.lockedTooLong(rule + 3));
    }

    // Messages found at moments (ms) in one folder, with a limit of 5: how many get a dialog.
    void floods_data()
    {
        QTest::addColumn<QList<qint64>>("moments");
        QTest::addColumn<QList<int>>("counts");
        // Per batch, how many messages get a dialog of their own.
        QTest::addColumn<QList<int>>("own");
        QTest::addRow("one at a time") << QList<qint64>{0, 100, 200} << QList<int>{1, 1, 1} << QList<int>{1, 1, 1};
        QTest::addRow("five at once") << QList<qint64>{0} << QList<int>{5} << QList<int>{5};
        // Over the limit at once: none get a dialog.
        QTest::addRow("six at once: a flood") << QList<qint64>{0} << QList<int>{6} << QList<int>{0};
        QTest::addRow("ten thousand at once") << QList<qint64>{0} << QList<int>{10000} << QList<int>{0};
        // Within 1500 ms, 2 and 2 fit the limit of 5, the third batch gets only 1 and the fourth
        // none.
        QTest::addRow("a trickle that becomes a flood") << QList<qint64>{0, 500, 1000, 1500} << QList<int>{2, 2, 2, 2} << QList<int>{2, 2, 1, 0};
        // Batches two seconds apart each get all of theirs: earlier ones no longer count against
        // the limit.
        QTest::addRow("the same trickle, slower") << QList<qint64>{0, 2000, 4000, 6000} << QList<int>{3, 3, 3, 3} << QList<int>{3, 3, 3, 3};
        // After the flood, quiet until 3500 lets the single message have its dialog again.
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
        // Only the first failure warns; a repeat or another message while troubled stays silent,
        // and after recovered the next failure warns again.
        TroubleNotice notice;
        QVERIFY(notice.failed(QStringLiteral("it is not there")));
        QVERIFY(!notice.failed(QStringLiteral("it is not there")));
        QVERIFY(!notice.failed(QStringLiteral("Permission denied")));
        QVERIFY(notice.troubled());
        notice.recovered();
        QVERIFY(!notice.troubled());
        QVERIFY(notice.failed(QStringLiteral("it is not there")));
    }

    // A writer's lock, each kind a mail program takes, keeps the reader out; a reader's shared
    // lock and a dot-lock left older than the mail tools allow do not.
    void mboxLocks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("held");
        QTest::addRow("none") << QString() << false;
        QTest::addRow("dot-lock") << QStringLiteral("dot") << true;
        // A dot-lock whose modification time lies 600 seconds back is too old to count.
        QTest::addRow("dot-lock left ten minutes ago") << QStringLiteral("stale") << false;
        QTest::addRow("fcntl") << QStringLiteral("fcntl") << true;
        QTest::addRow("fcntl on part of the file") << QStringLiteral("fcntl-part") << true;
        QTest::addRow("open file description lock") << QStringLiteral("ofd") << true;
        QTest::addRow("a reader's shared fcntl lock") << QStringLiteral("fcntl-shared") << false;
        QTest::addRow("flock") << QStringLiteral("flock") << true;
        QTest::addRow("a reader's shared flock") << QStringLiteral("flock-shared") << false;
    }
    void mboxLocks()
    {
        QFETCH(QString, kind);
        QFETCH(bool, held);
        // A fresh mbox for each row, and any dot-lock a row before left is removed.
        const QString mbox = writeTestFile(temporaryRoot() + QStringLiteral("/locked-mbox"), mboxMessage("x"));
        const QString dotLock = mbox + QStringLiteral(".lock");
        QFile::remove(dotLock);
        QProcess holder;
        if (kind == QLatin1String("dot") || kind == QLatin1String("stale")) {
            writeTestFile(dotLock, "");
            if (kind == QLatin1String("stale")) {
                const QDateTime then = QDateTime::currentDateTime().addSecs(-600);
                QFile lock(dotLock);
                QVERIFY(lock.open(QIODevice::ReadWrite));
                QVERIFY(lock.setFileTime(then, QFileDevice::FileModificationTime));
            }
        } else if (!kind.isEmpty()) {
            // Held by another process, as a mail program holds it.
            const QHash<QString, QString> calls{
                {QStringLiteral("fcntl"), QStringLiteral("fcntl.lockf(f,fcntl.LOCK_EX)")},
                {QStringLiteral("fcntl-part"), QStringLiteral("fcntl.lockf(f,fcntl.LOCK_EX,10,20)")},
                {QStringLiteral("ofd"), QStringLiteral("fcntl.fcntl(f,fcntl.F_OFD_SETLK,struct.pack('hhqqi',fcntl.F_WRLCK,0,0,0,0))")},
                {QStringLiteral("fcntl-shared"), QStringLiteral("fcntl.lockf(f,fcntl.LOCK_SH)")},
                {QStringLiteral("flock"), QStringLiteral("fcntl.flock(f,fcntl.LOCK_EX)")},
                {QStringLiteral("flock-shared"), QStringLiteral("fcntl.flock(f,fcntl.LOCK_SH)")},
            };
            // A python3 child opens the mbox, takes the lock the row names, prints a line and
            // waits for its input to close; waiting for that line means the lock is held before
            // the question is asked.
            holder.start(QStringLiteral("python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import fcntl,struct,sys\nf=open(sys.argv[1],'r+')\n%1\nprint('held',flush=True)\nsys.stdin.read()\n")
                              .arg(calls.value(kind)),
                          mbox});
            QVERIFY(holder.waitForReadyRead(10000));
        }
        // On every way out, closing the child's input ends it and releases its lock, and the
        // dot-lock file is removed.
        const auto release = qScopeGuard([&] {
            holder.closeWriteChannel();
            holder.waitForFinished();
            QFile::remove(dotLock);
        });
        // Asked twice, as the watch asks each second: liblockfile takes the lock's access time,
        // which its own first reading moves on, for the file system's clock.
        QCOMPARE(mailboxBeingWritten(mbox) && mailboxBeingWritten(mbox), held);
    }
};

MAILWICK_TEST_CORE_MAIN(WatchReadingTest)
#include "tst_watchreading.moc"
