// Which paths the options accept as a watched mailbox, told from what is there, and the reason
// a refused one is given.
#include "TestEnvironment.h"
#include "records/Folders.h"
#include "records/WatchedMailbox.h"
#include "records/WatchedPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mailwick;

// Registering MailboxKind lets it serve as a QTest data column and be read back with QFETCH;
// addColumn<MailboxKind> will not compile without it.
Q_DECLARE_METATYPE(mailwick::MailboxKind)

namespace {

// As the user sees it: root reads every file, so the check runs as nobody in a child then.
MailboxCheck checkAsUser(const QString &path)
{
    // A process that is not root already meets the permission bits, so the check runs here
    // directly. Under root, the "closed" rows would read fine and their "Permission denied"
    // refusals would never appear.
    if (::geteuid() != 0)
        return checkWatchedMailbox(path);
    // The pipe carries the child's answer to the parent: fds[0] is the read end, fds[1] the write
    // end. If it cannot be made, the returned refusal "no pipe" fails the row's comparison rather
    // than passing silently.
    int fds[2];
    if (::pipe(fds) != 0)
        return {MailboxKind::None, QStringLiteral("no pipe")};
    // Only the child sees 0 here. It runs the check under the new ids and must leave through
    // _exit, so it never returns into the test runner.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The group is changed before the user, because once the user id is no longer root the
        // process may not change its group. On failure the child writes nothing, and the parent
        // then reports "the child gave no answer".
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const MailboxCheck check = checkWatchedMailbox(path);
        // Answer format: the kind as a decimal number, a newline, then the refusal in UTF-8. For a
        // missing path this is the number of MailboxKind::None, "\n", then "it does not exist".
        const QByteArray answer = QByteArray::number(int(check.kind)) + '\n' + check.refusal.toUtf8();
        // Success needs the whole answer in one write. _exit skips atexit handlers and stdio
        // flushing that the child inherited from the parent.
        const bool written = ::write(fds[1], answer.constData(), size_t(answer.size())) == answer.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    // The parent closed its write end above, so read returns 0 once the child exits. Reading
    // everything before waitpid also keeps a long answer from filling the pipe and blocking the
    // child.
    QByteArray answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    // The split is at the first newline only, so a refusal that itself contains newlines is kept
    // whole by mid(end + 1).
    const qsizetype end = answer.indexOf('\n');
    if (end < 0)
        return {MailboxKind::None, QStringLiteral("the child gave no answer")};
    // The number is cast back to MailboxKind; the rest becomes the refusal, which is empty when
    // the child accepted the path.
    return {MailboxKind(answer.left(end).toInt()), QString::fromUtf8(answer.mid(end + 1))};
}

// mkpath also makes every missing parent, and ignores a trailing "/", so "box/.Sent/cur/" builds
// box, box/.Sent and box/.Sent/cur in one call.
void folders(const QString &root, const QStringList &paths)
{
    for (const QString &path : paths)
        QDir().mkpath(root + QLatin1Char('/') + path);
}

} // namespace

// Each data row builds a small tree in a fresh temporary folder, runs the check on one path and
// compares the kind and a substring of the refusal.
class WatchedMailboxTest : public QObject {
    Q_OBJECT
private slots:
    // What the chosen path is in a scratch folder ("box" is chosen): folders ending in "/",
    // files with their content after "=", "fifo", "link", "closed <path>" (made unreadable).
    void kindAndReason_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<MailboxKind>("kind");
        // The refusal column is matched as a substring, so rows list only the stable part of a
        // reason.
        QTest::addColumn<QString>("refusal"); // a part of the reason; empty when accepted

        // Short names keep the rows on one line.
        const MailboxKind maildir = MailboxKind::Maildir, mbox = MailboxKind::Mbox, none = MailboxKind::None;
        QTest::addRow("Maildir with cur, new and tmp")
            << QStringList{"box/cur/", "box/new/", "box/tmp/", "box/new/1.M1P1.host=x"} << "box" << maildir << "";
        // cur and new alone are enough; tmp is not required.
        QTest::addRow("Maildir without tmp, as the watch reads one")
            << QStringList{"box/cur/", "box/new/"} << "box" << maildir << "";
        QTest::addRow("Maildir++ subfolder chosen itself")
            << QStringList{"box/cur/", "box/new/", "box/tmp/", "box/.Sent/cur/", "box/.Sent/new/", "box/.Sent/tmp/"}
            << "box/.Sent" << maildir << "";
        // A folder with no cur or new of its own is still accepted when it holds a dot-named
        // subfolder that is a Maildir.
        QTest::addRow("Maildir++ root holding only subfolders")
            << QStringList{"box/.Work/cur/", "box/.Work/new/", "box/.Work/tmp/"} << "box" << maildir << "";
        // cur is required: new and tmp without it are refused.
        QTest::addRow("new without cur")
            << QStringList{"box/new/", "box/tmp/"} << "box" << none << "it is no Maildir";
        // The refusal goes on to say what is missing, here that there is no new and cur.
        QTest::addRow("plain folder")
            << QStringList{"box/Documents/", "box/notes.txt=hello\n"} << "box" << none << "it is no Maildir (no new and cur";
        // A dot-named folder lacking cur and new does not make its parent a Maildir++ root.
        QTest::addRow("hidden folder that is no Maildir++ subfolder")
            << QStringList{"box/.cache/new/"} << "box" << none << "it is no Maildir";
        QTest::addRow("mbox file starting with From")
            << QStringList{"box=From ann@example.org  Sat Dec 12 16:07:28 2026\nSubject: x\n\n"} << "box" << mbox << "";
        // A zero-length file is accepted as an empty mbox.
        QTest::addRow("empty file: an mbox with nothing in it")
            << QStringList{"box="} << "box" << mbox << "";
        QTest::addRow("a message file, no mbox")
            << QStringList{"box=Subject: x\n\nbody\n"} << "box" << none << "it is no mbox file (it does not begin with a \"From \" line)";
        // "From" without the following space is too short to start an mbox.
        QTest::addRow("shorter than a From line")
            << QStringList{"box=From"} << "box" << none << "it is no mbox file";
        // The "From " match is case-sensitive, so a lower-case "from" is refused.
        QTest::addRow("From in other letters")
            << QStringList{"box=from ann\n"} << "box" << none << "it is no mbox file";
        // An empty layout means nothing named "box" exists.
        QTest::addRow("missing path") << QStringList{} << "box" << none << "it does not exist";
        // The "link" entry makes box point at root/gone, which is never made.
        QTest::addRow("link to nothing") << QStringList{"link"} << "box" << none << "it is a link to nothing";
        QTest::addRow("named pipe") << QStringList{"fifo"} << "box" << none << "it is neither a folder nor a file";
        // "closed box" gives box mode 0 after the file is written, so only the read fails.
        QTest::addRow("unreadable mbox")
            << QStringList{"box=From ann\n", "closed box"} << "box" << none << "the file cannot be read (Permission denied)";
        QTest::addRow("unreadable folder")
            << QStringList{"box/cur/", "box/new/", "closed box"} << "box" << none << "the folder cannot be read (Permission denied)";
        // Only the inner folder is closed: the outer Maildir can be listed but its new cannot.
        QTest::addRow("Maildir whose new cannot be read")
            << QStringList{"box/cur/", "box/new/", "closed box/new"} << "box" << none << "its new folder cannot be read (Permission denied)";
        QTest::addRow("Maildir++ subfolder whose cur cannot be read")
            << QStringList{"box/cur/", "box/new/", "box/.Sent/cur/", "box/.Sent/new/", "closed box/.Sent/cur"}
            << "box" << none << "its .Sent/cur folder cannot be read";
        // An empty chosen value is passed as a null QString, not as the scratch root.
        QTest::addRow("no path at all") << QStringList{} << "" << none << "no path was given";
    }
    void kindAndReason()
    {
        QFETCH(QStringList, layout);
        QFETCH(QString, chosen);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        // Open to everyone: the check may run as another user.
        QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
        // Every special entry (fifo, link) always acts on root/box, the path the data rows choose.
        const QString root = scratch.path();
        // Folders are closed only after the whole layout exists. Mode 0 also removes write and
        // search rights, so closing a folder first would block making anything inside it.
        QStringList closed;
        for (const QString &entry : std::as_const(layout)) {
            const QString box = root + QStringLiteral("/box");
            if (entry == QLatin1String("fifo")) {
                QVERIFY(::mkfifo(QFile::encodeName(box).constData(), 0644) == 0);
            } else if (entry == QLatin1String("link")) {
                QVERIFY(QFile::link(root + QStringLiteral("/gone"), box));
            } else if (entry.startsWith(QLatin1String("closed "))) {
                // mid(7) drops the seven characters of "closed ", leaving the relative path.
                closed.append(root + QLatin1Char('/') + entry.mid(7));
            } else if (const qsizetype eq = entry.indexOf(QLatin1Char('=')); eq >= 0) {
                const QString file = root + QLatin1Char('/') + entry.left(eq);
                // Files may sit in folders not yet made, as in the Maildir row where the message
                // file names box/new.
                QDir().mkpath(QFileInfo(file).absolutePath());
                test::writeTestFile(file, entry.mid(eq + 1).toUtf8());
            } else {
                folders(root, {entry});
            }
        }
        for (const QString &path : std::as_const(closed))
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);

        // The null QString for an empty choice is what makes the "no path was given" row possible.
        const MailboxCheck check = checkAsUser(chosen.isEmpty() ? QString() : root + QLatin1Char('/') + chosen);
        // Rights are restored before any comparison. A failing QCOMPARE returns at once, and a
        // non-root QTemporaryDir could not remove a mode-0 folder afterwards.
        for (const QString &path : std::as_const(closed))
            ::chmod(QFile::encodeName(path).constData(), 0755);
        QFETCH(MailboxKind, kind);
        QFETCH(QString, refusal);
        QCOMPARE(check.kind, kind);
        // accepted() must agree with the kind: true exactly when it is not None.
        QCOMPARE(check.accepted(), kind != MailboxKind::None);
        // Accepted rows require an exactly empty refusal; refused rows only a substring match,
        // printed in full on failure.
        if (refusal.isEmpty())
            QCOMPARE(check.refusal, QString());
        else
            QVERIFY2(check.refusal.contains(refusal), qPrintable(check.refusal));
    }

    // Entries compared by the mailbox they lead to. In the scratch folder "M" is a Maildir with
    // a Maildir++ subfolder ".Sent", "mbox" an mbox file and "data" Mailwick's data folder;
    // layout adds "name -> target" links and folders ending in "/". listed: the entries there
    // already ("~" is the scratch folder, as the home); chosen: the new entry.
    void overlappingEntries_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("refusal"); // a part of the reason; empty when accepted

        // Distinct mailboxes side by side are accepted.
        QTest::addRow("a Maildir beside another") << QStringList{"N/new/", "N/cur/"} << QStringList{"~/M"} << "N" << "";
        QTest::addRow("an mbox beside a Maildir") << QStringList{} << QStringList{"~/M"} << "mbox" << "";
        // "~/M/" and root/M differ only by tilde and trailing slash, yet must be seen as one
        // mailbox.
        QTest::addRow("the same path, trailing slash and tilde")
            << QStringList{} << QStringList{"~/M/"} << "M" << "it is the same mailbox as";
        // A listed entry with no leading "~" or "/" is taken relative to HOME, which the test sets
        // to the scratch folder.
        QTest::addRow("written relative to the home") << QStringList{} << QStringList{"M"} << "M" << "the same mailbox";
        QTest::addRow("a link to a listed Maildir")
            << QStringList{"Inbox -> M"} << QStringList{"~/M"} << "Inbox" << "the same mailbox as";
        QTest::addRow("a Maildir whose link is listed")
            << QStringList{"Inbox -> M"} << QStringList{"~/Inbox"} << "M" << "the same mailbox as";
        QTest::addRow("a link to a listed mbox")
            << QStringList{"spool -> mbox"} << QStringList{"~/mbox"} << "spool" << "the same mailbox as";
        QTest::addRow("a Maildir++ subfolder of a listed Maildir")
            << QStringList{} << QStringList{"~/M"} << "M/.Sent" << "it is part of";
        QTest::addRow("a Maildir holding a listed subfolder")
            << QStringList{} << QStringList{"~/M/.Sent"} << "M" << "it holds";
        QTest::addRow("a link to a listed Maildir's subfolder")
            << QStringList{"Sent -> M/.Sent"} << QStringList{"~/M"} << "Sent" << "it is part of";
        // N is a separate folder, but its new is a link to M's new, so both would read the same
        // messages.
        QTest::addRow("a Maildir whose new leads into a listed one's")
            << QStringList{"N/cur/", "N/new -> M/new"} << QStringList{"~/M"} << "N" << "it reads the same mail as";
        // A subfolder whose name lacks the leading dot is a Maildir of its own, not part of M.
        QTest::addRow("a plain subfolder of a Maildir is no Maildir++ subfolder")
            << QStringList{"M/archive/new/", "M/archive/cur/"} << QStringList{"~/M"} << "M/archive" << "";
        // Listed entries that no longer exist do not block a new one.
        QTest::addRow("a listed entry that is missing now")
            << QStringList{} << QStringList{"~/gone", "~/M/.Gone"} << "M" << "";
        // MAILWICK_HOME points at root/data, so any path resolving into it is refused.
        QTest::addRow("new leads into the messages folder")
            << QStringList{"N/cur/", "N/new -> data/messages"} << QStringList{} << "N" << "Mailwick's own data folder";
        QTest::addRow("a Maildir inside the data folder")
            << QStringList{"data/box/new/", "data/box/cur/"} << QStringList{} << "data/box" << "Mailwick's own data folder";
        // M itself is outside the data folder, but its dot-named subfolder links into it, so it is
        // refused.
        QTest::addRow("a subfolder linked into the data folder")
            << QStringList{"data/box/new/", "data/box/cur/", "M/.Loop -> data/box"} << QStringList{} << "M" << "own data folder";
        QTest::addRow("an mbox linked from the data folder")
            << QStringList{"data/spool=From a\n", "spool -> data/spool"} << QStringList{} << "spool" << "own data folder";
    }
    void overlappingEntries()
    {
        QFETCH(QStringList, layout);
        QFETCH(QStringList, listed);
        QFETCH(QString, chosen);
        QFETCH(QString, refusal);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        // The canonical path is used so that HOME, the listed entries and resolved link targets
        // all share one spelling of the scratch root.
        const QString root = QFileInfo(scratch.path()).canonicalFilePath();
        // Every row shares this base: M with its .Sent subfolder, and the data folder holding
        // messages.
        folders(root, {"M/new", "M/cur", "M/tmp", "M/.Sent/new", "M/.Sent/cur", "M/.Sent/tmp", "data/messages"});
        test::writeTestFile(root + QStringLiteral("/mbox"), "From ann@example.org  Sat Dec 12 16:07:28 2026\n\n");
        for (const QString &entry : std::as_const(layout)) {
            // The arrow " -> " is four characters, hence mid(arrow + 4) for the target. The target
            // is made absolute under root before the link is created.
            if (const qsizetype arrow = entry.indexOf(QLatin1String(" -> ")); arrow >= 0) {
                const QString link = root + QLatin1Char('/') + entry.left(arrow);
                QDir().mkpath(QFileInfo(link).absolutePath());
                QVERIFY(QFile::link(root + QLatin1Char('/') + entry.mid(arrow + 4), link));
            } else if (const qsizetype eq = entry.indexOf(QLatin1Char('=')); eq >= 0) {
                test::writeTestFile(root + QLatin1Char('/') + entry.left(eq), entry.mid(eq + 1).toUtf8());
            } else {
                folders(root, {entry});
            }
        }
        // HOME and MAILWICK_HOME are saved and restored before any assertion, so a failing row
        // cannot leave them changed for later tests.
        const QByteArray home = qgetenv("HOME"), data = qgetenv("MAILWICK_HOME");
        qputenv("HOME", QFile::encodeName(root));
        qputenv("MAILWICK_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        const MailboxCheck check = checkWatchedMailbox(root + QLatin1Char('/') + chosen, listed);
        qputenv("HOME", home);
        qputenv("MAILWICK_HOME", data);
        if (refusal.isEmpty()) {
            QVERIFY2(check.accepted(), qPrintable(check.refusal));
        } else {
            QVERIFY(!check.accepted());
            QVERIFY2(check.refusal.contains(refusal), qPrintable(check.refusal));
        }
    }

    // A list at its limit takes no more entries.
    void listAtItsLimit()
    {
        QTemporaryDir scratch;
        // cur and new are enough for M to count as a Maildir.
        folders(scratch.path(), {"M/new", "M/cur"});
        QStringList listed;
        // Every listed path is missing, which is never a reason to refuse, so only the count of
        // entries decides the outcome.
        for (qsizetype i = 0; i < kWatchFoldersLimit; ++i)
            listed.append(scratch.path() + QStringLiteral("/gone%1").arg(i));
        const MailboxCheck full = checkWatchedMailbox(scratch.path() + QStringLiteral("/M"), listed);
        QVERIFY(!full.accepted());
        // The refusal must name the limit's number.
        QVERIFY2(full.refusal.contains(QString::number(kWatchFoldersLimit)), qPrintable(full.refusal));
        // One entry under the limit, the same path is accepted.
        listed.removeLast();
        QVERIFY(checkWatchedMailbox(scratch.path() + QStringLiteral("/M"), listed).accepted());
    }
};

MAILWICK_TEST_MAIN(WatchedMailboxTest)
#include "tst_watchedmailbox.moc"
