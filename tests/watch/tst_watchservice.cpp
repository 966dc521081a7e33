// The watch of the resident service, on real folders and real windows: new mail in a watched
// Maildir or mbox opens its dialog once, a flood one summary, mail that came while the service
// was away one summary at its start; a read message's dialog closes; the user's mailbox is
// never changed. Real mail tools deliver and read: procmail, maildrop, dovecot with mbsync,
// neomutt.
#include "AtSpi.h"
#include "TestDovecot.h"
#include "KeptCopies.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "notify/transparentF.h"
#include "records/FileIdentity.h"
#include "records/Folders.h"
#include "request/QuietTime.h"
#include "settings/QuietState.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "records/WatchedPaths.h"
#include "watch/MailWatch.h"
#include "watch/WatchSnapshot.h"
#include "watch/WatchJournal.h"
#include "watch/WatchState.h"
#include "watch/WatchSummary.h"
#include "windows/WindowOpeners.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>

#include <csignal>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include <sys/stat.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

constexpr int kWaitMs = 30000; // a loaded machine, a sanitizer build
// Who sent the test's messages, as a summary names him.
const QStringList kAnn{QStringLiteral("Ann Smith")};

QByteArray message(const QByteArray &subject)
{
    static int serial = 0;
    return "From: Ann Smith <ann@example.org>\nTo: Bob <bob@example.org>\nSubject: " + subject
           + "\nDate: Sat, 12 Dec 2026 16:07:28 +0100\nMessage-ID: <" + QByteArray::number(++serial) + "."
           + subject.toPercentEncoding() + "@example.org>\n\nShall we have lunch on Friday?\n";
}

QByteArray mboxEntry(const QByteArray &subject)
{
    return "From ann@example.org  Sat Dec 12 16:07:28 2026\n" + message(subject) + "\n";
}

QString makeMaildir(const QString &path)
{
    for (const char *part : {"/new", "/cur", "/tmp"})
        QDir().mkpath(path + QLatin1String(part));
    return path;
}

// As a delivery agent does: written into tmp/, renamed into new/.
QString deliver(const QString &maildir, const QByteArray &subject)
{
    static int serial = 0;
    const QString name = QStringLiteral("1765555555.M%1P%2.test").arg(++serial).arg(QCoreApplication::applicationPid());
    writeTestFile(maildir + QStringLiteral("/tmp/") + name, message(subject));
    QFile::rename(maildir + QStringLiteral("/tmp/") + name, maildir + QStringLiteral("/new/") + name);
    return maildir + QStringLiteral("/new/") + name;
}

QList<transparentF *> dialogs()
{
    QList<transparentF *> found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<transparentF *>(window); dialog && dialog->isVisible())
            found.append(dialog);
    }
    return found;
}

QStringList subjects()
{
    QStringList found;
    for (transparentF *dialog : dialogs())
        found.append(dialog->view().subject.shown);
    found.sort();
    return found;
}

QList<QMessageBox *> boxesNamed(const QString &name)
{
    QList<QMessageBox *> found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible())
            found.append(qobject_cast<QMessageBox *>(window));
    }
    return found;
}

QStringList shownSummaries()
{
    QStringList texts;
    for (QMessageBox *box : boxesNamed(QStringLiteral("watchSummary")))
        texts.append(box->text());
    return texts;
}


// Written over in place, as a mail reader rewrites an mbox: the file keeps its inode.
void rewriteInPlace(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

void append(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(content), content.size());
}

// Last changed a minute ago: mail that came while the service was away, not being written now.
void ageFile(const QString &path, int seconds = 60)
{
    const QDateTime then = QDateTime::currentDateTime().addSecs(-seconds);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
    QVERIFY(file.setFileTime(then, QFileDevice::FileModificationTime));
    QVERIFY(file.setFileTime(then, QFileDevice::FileAccessTime));
}

// As a mail reader marks a message read: "Status" and "X-Status" in its header.
QByteArray markedRead(QByteArray entry)
{
    return entry.replace("\n\nShall we", "\nStatus: RO\nX-Status: A\n\nShall we");
}

const QByteArray kFolderData =
    "From MAILER_DAEMON  Sat Dec 12 16:00:00 2026\nDate: Sat, 12 Dec 2026 16:00:00 +0000\n"
    "From: Mail System Internal Data <MAILER-DAEMON@example.org>\n"
    "Subject: DON'T DELETE THIS MESSAGE -- FOLDER INTERNAL DATA\nX-IMAP: 1765555555 0000000002\n"
    "Status: RO\n\nThis text is part of the internal format of your mail folder, and is not\n"
    "a real message.\n\n";

void closeEverything()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(dialogs().isEmpty(), kWaitMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool have(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty()
           || QFileInfo::exists(program);
}

struct Snapshot {
    QByteArray bytes;
    std::optional<FileIdentity> identity;
    bool operator==(const Snapshot &) const = default;
};
Snapshot snapshot(const QString &path)
{
    return {contentOf(path), fileIdentity(path)};
}



// The counts that the boxes of every process of the program say over AT-SPI: the watch's
// summaries by folder and the quiet time's, read from outside as a screen reader reads them.
struct SpokenCounts {
    QHash<QString, int> floods; // folder -> count
    int quiet = 0;
    QStringList names;
};
SpokenCounts spokenCounts(const QProcessEnvironment &environment)
{
    SpokenCounts counts;
    static const QRegularExpression flood(QStringLiteral("^(\\d+) new messages? in (\\S+)"));
    static const QRegularExpression quiet(QStringLiteral("^(\\d+) messages? arrived while quiet"));
    QSet<qint64> pids;
    for (const QString &window : windowsTitled(QStringLiteral("Mailwick"), 0, environment))
        pids.insert(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window}, environment).toLongLong());
    for (const qint64 pid : std::as_const(pids)) {
        for (const AccessibleNode &node : accessibleTree(pid)) {
            if (node.role != QLatin1String("alert"))
                continue;
            counts.names.append(node.name);
            if (const QRegularExpressionMatch m = flood.match(node.name); m.hasMatch())
                counts.floods[m.captured(2)] += m.captured(1).toInt();
            else if (const QRegularExpressionMatch q = quiet.match(node.name); q.hasMatch())
                counts.quiet += q.captured(1).toInt();
        }
    }
    return counts;
}

// Delivers count messages into the Maildir's new/, one every pauseMs, from another process:
// senders "Sender N".
void startDelivering(QProcess &deliverer, const QString &maildir, int count, double pauseSeconds)
{
    deliverer.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(
        "import os, sys, time\n"
        "d, n, pause = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])\n"
        "for i in range(n):\n"
        "    name = 'flood.%d.test' % i\n"
        "    with open(os.path.join(d, 'tmp', name), 'w') as f:\n"
        "        f.write('From: Sender %d <s%d@example.org>\\nSubject: Flood %d\\n\\nBody\\n' % (i, i, i))\n"
        "    os.rename(os.path.join(d, 'tmp', name), os.path.join(d, 'new', name))\n"
        "    time.sleep(pause)\n"), maildir, QString::number(count), QString::number(pauseSeconds)});
}

// The resident service, started as the desktop starts it; up once it has looked at each folder.
bool startService(QProcess &service, int folders)
{
    service.setProcessEnvironment(accessibleEnvironment());
    service.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Schedule")});
    if (!service.waitForStarted())
        return false;
    return QTest::qWaitFor([folders] {
        return QDir(dataFolder() + QStringLiteral("/watched")).entryList({QStringLiteral("*.state")}, QDir::Files).size() >= folders;
    }, kWaitMs);
}

void endProcess(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(20000))
        process.kill();
    process.waitForFinished();
}

} // namespace

class WatchServiceTest : public QObject {
    Q_OBJECT
private:
    QString m_root;
    QString m_maildir;
    QString m_mbox;
    std::unique_ptr<MailWatch> m_watch;
    std::unique_ptr<QFileSystemWatcher> m_settingsWatch; // the service's settings signal

    void followSettings()
    {
        m_settingsWatch = std::make_unique<QFileSystemWatcher>(QStringList{QFileInfo(settingsFilePath()).absolutePath()});
        connect(m_settingsWatch.get(), &QFileSystemWatcher::directoryChanged, m_watch.get(), [this] { m_watch->settingsChanged(); });
    }

    qint64 m_nowMs = 1000000;

    void watch(const QStringList &folders)
    {
        QVERIFY(writeList(setting::WatchFolders, folders));
        m_watch = std::make_unique<MailWatch>();
        followSettings();
        m_watch->start();
    }
    // The watch's clock, moved on by the test.
    void fakeClock()
    {
        m_watch->setClock([this] { return m_nowMs; });
    }
    // A look after the mbox has stayed as it is for longer than its settle time.
    void settle()
    {
        m_watch->lookAll();
        m_nowMs += 2500;
        m_watch->lookAll();
    }

private slots:
    void init()
    {
        m_watch.reset();
        closeEverything();
        clearSettingsAndData();
        m_root = temporaryRoot() + QStringLiteral("/mail-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        m_maildir = makeMaildir(m_root + QStringLiteral("/Maildir"));
        m_mbox = writeTestFile(m_root + QStringLiteral("/mbox"), mboxEntry("Old mbox mail"));
        deliver(m_maildir, "Old Maildir mail");
        // Dialogs last while the test looks at them.
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("600")));
    }
    void cleanup()
    {
        m_watch.reset();
        closeEverything();
    }

    // A new message in each kind of folder: one dialog each, with a copy of its own; the
    // mailbox's files stay as they were, and another look announces nothing again.
    void newMailOpensItsDialogOnce()
    {
        watch({m_maildir, m_mbox});
        QVERIFY(QTest::qWaitFor([] { return true; }, 0));
        QCOMPARE(subjects(), QStringList());
        const Snapshot mboxBefore = snapshot(m_mbox);
        const QString file = deliver(m_maildir, "Lunch in the Maildir");
        const Snapshot maildirFile = snapshot(file);
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Lunch in the Maildir")}, kWaitMs);
        {
            QFile mbox(m_mbox);
            QVERIFY(mbox.open(QIODevice::Append));
            mbox.write(mboxEntry("Lunch in the mbox"));
        }
        const Snapshot mboxAfter = snapshot(m_mbox);
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), (QStringList{QStringLiteral("Lunch in the Maildir"), QStringLiteral("Lunch in the mbox")}), kWaitMs);
        m_watch->minuteTick();
        m_watch->lookAll();
        QTest::qWait(200); // the watcher's own events, if any, have come
        QCOMPARE(dialogs().size(), 2);
        QCOMPARE(snapshot(file), maildirFile);
        QCOMPARE(snapshot(m_mbox), mboxAfter);
        QVERIFY(mboxAfter.bytes.startsWith(mboxBefore.bytes));
        // Taken over as a filter's message is: the copies are in the messages folder, none is left
        // where the service made it.
        QCOMPARE(keptCount(), 2);
        QCOMPARE(filesIn(dataFolder() + QStringLiteral("/watched/incoming")), QStringList());
        // Close deletes the copy, never the mailbox's file.
        for (transparentF *dialog : dialogs())
            dialog->close();
        QTRY_COMPARE_WITH_TIMEOUT(keptCount(), 0, kWaitMs);
        QCOMPARE(snapshot(file), maildirFile);
        QCOMPARE(snapshot(m_mbox), mboxAfter);
    }

    // More than WatchBurst messages at once in one folder: one summary, every message kept.
    void floodOpensOneSummary_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("burst"); // the setting; empty: missing
        QTest::addColumn<int>("dialogCount");
        QTest::addRow("five, the default limit") << 5 << QString() << 5;
        QTest::addRow("six: a flood") << 6 << QString() << 0;
        QTest::addRow("forty") << 40 << QString() << 0;
        QTest::addRow("two, limit 1") << 2 << QStringLiteral("1") << 0;
        QTest::addRow("ten, limit 10") << 10 << QStringLiteral("10") << 10;
    }
    void floodOpensOneSummary()
    {
        QFETCH(int, count);
        QFETCH(QString, burst);
        QFETCH(int, dialogCount);
        if (!burst.isEmpty())
            QVERIFY(writeSetting(setting::WatchBurst, burst));
        watch({m_maildir});
        // Written first, renamed into new/ at once, as a restore or a first sync does.
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("flood.%1").arg(i);
            writeTestFile(m_maildir + QStringLiteral("/tmp/") + name, message("Flood " + QByteArray::number(i)));
            names.append(name);
        }
        for (const QString &name : std::as_const(names))
            QFile::rename(m_maildir + QStringLiteral("/tmp/") + name, m_maildir + QStringLiteral("/new/") + name);
        QTRY_COMPARE_WITH_TIMEOUT(keptCount(), count, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(dialogs().size(), dialogCount, kWaitMs);
        if (dialogCount == 0)
            QCOMPARE(shownSummaries(), QStringList{watchSummaryText(count, m_maildir, kAnn)});
        else
            QCOMPARE(shownSummaries(), QStringList());
    }

    // Two messages, then five more within two seconds: a flood, which the first two dialogs
    // join. Later than two seconds, each is a message of its own.
    void trickleBecomesAFlood_data()
    {
        QTest::addColumn<qint64>("later");
        QTest::addColumn<int>("dialogCount");
        QTest::addColumn<int>("summarised");
        QTest::addRow("within two seconds") << qint64(1500) << 0 << 7;
        QTest::addRow("after two seconds") << qint64(2500) << 7 << 0;
    }
    void trickleBecomesAFlood()
    {
        QFETCH(qint64, later);
        qint64 now = 100000;
        watch({m_maildir});
        m_watch->setClock([&now] { return now; });
        deliver(m_maildir, "First");
        deliver(m_maildir, "Second");
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 2);
        now += later;
        for (int i = 0; i < 5; ++i)
            deliver(m_maildir, "Then " + QByteArray::number(i));
        m_watch->lookAll();
        QTEST(int(dialogs().size()), "dialogCount");
        QFETCH(int, summarised);
        QCOMPARE(shownSummaries(), summarised ? QStringList{watchSummaryText(summarised, m_maildir, kAnn)} : QStringList());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE_WITH_TIMEOUT(keptCount(), 7, kWaitMs);
    }

    // The summary's View Report opens the report, as a notification's report button does; OK,
    // Escape and a second flood of the same folder do not open a second summary.
    void summaryLeadsToTheReport()
    {
        int reportsOpened = 0;
        windowOpeners().report = [&reportsOpened] { ++reportsOpened; };
        const auto restore = qScopeGuard([] { windowOpeners().report = nullptr; });
        showWatchSummary(7, m_maildir);
        showWatchSummary(3, m_maildir);
        QCOMPARE(shownSummaries(), QStringList{watchSummaryText(10, m_maildir)});
        QMessageBox *box = boxesNamed(QStringLiteral("watchSummary")).first();
        QPushButton *view = nullptr;
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("View &Report"))
                view = button;
        }
        QVERIFY(view);
        QTest::mouseClick(view, Qt::LeftButton);
        QCOMPARE(reportsOpened, 1);
        QTRY_COMPARE(shownSummaries(), QStringList()); // either button closes it
        showWatchSummary(2, m_maildir);
        QTest::keyClick(boxesNamed(QStringLiteral("watchSummary")).first(), Qt::Key_Escape);
        QTRY_COMPARE(shownSummaries(), QStringList());
    }

    void summaryTexts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addRow("one") << 1 << QStringLiteral("1 new message in /home/ann/Maildir");
        QTest::addRow("many") << 10000 << QStringLiteral("10000 new messages in /home/ann/Maildir");
    }
    void summaryTexts()
    {
        QFETCH(int, count);
        QTEST(watchSummaryText(count, QStringLiteral("/home/ann/Maildir")), "text");
    }

    // Mail that came while the service was away: one summary per folder at its start, nothing
    // twice; an mbox compacted meanwhile is read again without announcing its old mail.
    void missedMailAtTheStart()
    {
        watch({m_maildir, m_mbox});
        m_watch.reset();
        deliver(m_maildir, "While away 1");
        deliver(m_maildir, "While away 2");
        append(m_mbox, mboxEntry("While away 3"));
        ageFile(m_mbox);
        watch({m_maildir, m_mbox});
        QCOMPARE(dialogs().size(), 0);
        QCOMPARE(shownSummaries().size(), 2);
        QVERIFY(shownSummaries().contains(watchSummaryText(2, m_maildir, kAnn)));
        QVERIFY(shownSummaries().contains(watchSummaryText(1, m_mbox, kAnn)));
        QCOMPARE(keptCount(), 3);
        closeEverything();
        // Started again: nothing is new.
        m_watch.reset();
        // A mail program compacts the mbox (the first message deleted, the file rewritten).
        const QByteArray rest = contentOf(m_mbox).mid(mboxEntry("Old mbox mail").size());
        QVERIFY(rest.startsWith("From "));
        writeTestFile(m_mbox + QStringLiteral(".new"), rest);
        QVERIFY(QFile::remove(m_mbox));
        QVERIFY(QFile::rename(m_mbox + QStringLiteral(".new"), m_mbox));
        watch({m_maildir, m_mbox});
        fakeClock();
        m_watch->lookAll();
        QCOMPARE(shownSummaries(), QStringList());
        QCOMPARE(dialogs().size(), 0);
        QCOMPARE(keptCount(), 3);
        // And mail after that is new again.
        append(m_mbox, mboxEntry("After compacting"));
        settle();
        QCOMPARE(subjects(), QStringList{QStringLiteral("After compacting")});
    }

    // An mbox changed while the service was away, as mail programs and people change one: the
    // mail that came meanwhile is told once, in the start's summary; the old mail never; and
    // the mail after it is told again.
    void mboxChangedWhileAway_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("told");
        const QStringList away{QStringLiteral("While away")};
        QTest::addRow("mail appended") << QStringLiteral("append") << away;
        QTest::addRow("old mail marked read in place") << QStringLiteral("read") << QStringList();
        QTest::addRow("old mail marked read in place, mail appended") << QStringLiteral("read append") << away;
        QTest::addRow("compacted in place, mail appended") << QStringLiteral("compact append") << away;
        QTest::addRow("compacted into a new file, mail appended") << QStringLiteral("compact new-file append") << away;
        QTest::addRow("put back by a copy") << QStringLiteral("copy") << QStringList();
        QTest::addRow("dovecot's folder data put first, mail appended") << QStringLiteral("folder-data append") << away;
        QTest::addRow("an older state read to the middle of a message") << QStringLiteral("older-state append") << away;
    }
    void mboxChangedWhileAway()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, told);
        const QStringList steps = change.split(QLatin1Char(' '));
        const QByteArray old1 = mboxEntry("Old one");
        const QByteArray old2 = mboxEntry("Old two");
        rewriteInPlace(m_mbox, old1 + old2);
        watch({m_mbox});
        m_watch.reset();
        QByteArray content = old1 + old2;
        if (steps.contains(QLatin1String("read")))
            content = markedRead(old1) + markedRead(old2);
        if (steps.contains(QLatin1String("compact")))
            content = markedRead(old2);
        if (steps.contains(QLatin1String("folder-data")))
            content = kFolderData + content;
        if (steps.contains(QLatin1String("older-state"))) {
            // What an older service kept: how far it read, here to the empty line after the
            // second message's header, where a writer's first write ended.
            const qint64 offset = old1.size() + old2.indexOf("\n\n") + 2;
            const std::optional<FileIdentity> identity = fileIdentity(m_mbox);
            QVERIFY(identity);
            writeTestFile(watchStatePath(m_mbox),
                          "mailwick-watch 1\ndevice " + QByteArray::number(identity->device) + "\ninode "
                              + QByteArray::number(identity->inode) + "\nsize " + QByteArray::number(offset) + "\noffset "
                              + QByteArray::number(offset) + "\ntail " + content.left(offset).right(64).toHex() + "\nend\n");
        }
        if (steps.contains(QLatin1String("append")))
            content += mboxEntry("While away");
        if (steps.contains(QLatin1String("new-file"))) {
            writeTestFile(m_mbox + QStringLiteral(".new"), content);
            QVERIFY(::rename(QFile::encodeName(m_mbox + QStringLiteral(".new")).constData(), QFile::encodeName(m_mbox).constData()) == 0);
        } else if (steps.contains(QLatin1String("copy"))) {
            const QString backup = m_root + QStringLiteral("/mbox.backup");
            QVERIFY(QFile::copy(m_mbox, backup));
            QVERIFY(QFile::remove(m_mbox));
            QVERIFY(QFile::copy(backup, m_mbox));
        } else {
            rewriteInPlace(m_mbox, content);
        }
        ageFile(m_mbox);
        watch({m_mbox});
        fakeClock();
        QCOMPARE(shownSummaries(), told.isEmpty() ? QStringList() : QStringList{watchSummaryText(int(told.size()), m_mbox, kAnn)});
        QCOMPARE(subjects(), QStringList());
        QCOMPARE(keptSubjects(), told);
        m_watch->lookAll();
        QCOMPARE(keptSubjects(), told);
        closeEverything();
        // Never stuck: the next delivery is told, once.
        append(m_mbox, mboxEntry("Afterwards"));
        settle();
        QCOMPARE(subjects(), QStringList{QStringLiteral("Afterwards")});
        closeEverything();
        m_watch.reset();
        ageFile(m_mbox);
        watch({m_mbox});
        QCOMPARE(shownSummaries(), QStringList());
        QCOMPARE(dialogs().size(), 0);
    }

    // What mail programs do to an mbox while the service watches it: each new message is told
    // once and whole, the old mail never.
    void mboxChangedWhileWatched_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addRow("a message written in two writes a second apart") << QStringLiteral("split");
        QTest::addRow("old mail marked read in place") << QStringLiteral("read");
        QTest::addRow("compacted in place") << QStringLiteral("compact");
        QTest::addRow("put back by a copy, bit by bit as cp writes") << QStringLiteral("copy");
    }
    void mboxChangedWhileWatched()
    {
        QFETCH(QString, change);
        const QByteArray old1 = mboxEntry("Old one");
        const QByteArray old2 = mboxEntry("Old two");
        rewriteInPlace(m_mbox, old1 + old2);
        watch({m_mbox});
        fakeClock();
        QStringList told;
        if (change == QLatin1String("split")) {
            QByteArray entry = mboxEntry("In two writes");
            entry.insert(entry.size() - 1, "First paragraph\n\nSecond paragraph\n");
            const qsizetype cut = entry.indexOf("First paragraph\n\n") + 17;
            append(m_mbox, entry.left(cut));
            m_watch->lookAll();
            m_nowMs += 1000;
            m_watch->lookAll();
            QCOMPARE(dialogs().size(), 0);
            append(m_mbox, entry.mid(cut));
            m_watch->lookAll();
            m_nowMs += 1000;
            m_watch->lookAll();
            QCOMPARE(dialogs().size(), 0);
            settle();
            told << QStringLiteral("In two writes");
            QCOMPARE(subjects(), told);
            QCOMPARE(keptCount(), 1);
            QVERIFY(contentOf(messagesFolder() + filesIn(messagesFolder()).first()).contains("First paragraph\n\nSecond paragraph\n"));
        } else if (change == QLatin1String("read")) {
            rewriteInPlace(m_mbox, markedRead(old1) + markedRead(old2));
            settle();
        } else if (change == QLatin1String("compact")) {
            rewriteInPlace(m_mbox, markedRead(old2));
            settle();
        } else {
            const QByteArray content = contentOf(m_mbox);
            rewriteInPlace(m_mbox, {});
            m_watch->lookAll();
            for (qsizetype at = 0; at < content.size(); at += 100) {
                append(m_mbox, content.mid(at, 100));
                m_watch->lookAll();
            }
            settle();
        }
        QCOMPARE(subjects(), told);
        append(m_mbox, mboxEntry("Then one more"));
        settle();
        told << QStringLiteral("Then one more");
        told.sort();
        QCOMPARE(subjects(), told);
        QCOMPARE(keptSubjects(), told);
    }

    // A writer's lock keeps the mbox from being read; a dot-lock a killed delivery agent left
    // behind does not, once it is older than the mail tools allow; one held too long warns once.
    void mboxLocked_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("held");
        QTest::addRow("a live dot-lock") << QStringLiteral("dot") << true;
        QTest::addRow("a stale dot-lock") << QStringLiteral("stale") << false;
        QTest::addRow("an fcntl lock") << QStringLiteral("fcntl") << true;
        QTest::addRow("an flock") << QStringLiteral("flock") << true;
    }
    void mboxLocked()
    {
        QFETCH(QString, lock);
        QFETCH(bool, held);
        watch({m_mbox});
        fakeClock();
        append(m_mbox, mboxEntry("Under a lock"));
        const QString dotLock = m_mbox + QStringLiteral(".lock");
        QProcess holder;
        if (lock == QLatin1String("dot") || lock == QLatin1String("stale")) {
            writeTestFile(dotLock, "");
            if (lock == QLatin1String("stale"))
                ageFile(dotLock, 10 * 60);
        } else {
            const QString call = lock == QLatin1String("fcntl") ? QStringLiteral("lockf") : QStringLiteral("flock");
            holder.start(QStringLiteral("python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import fcntl,sys\nf=open(sys.argv[1],'r+')\nfcntl.%1(f,fcntl.LOCK_EX)\nprint('held',flush=True)\nsys.stdin.read()\n").arg(call),
                          m_mbox});
            QVERIFY(holder.waitForReadyRead(10000));
        }
        const auto release = qScopeGuard([&] {
            QFile::remove(dotLock);
            holder.closeWriteChannel();
            holder.waitForFinished();
        });
        // A look each second, over a few seconds.
        for (int i = 0; i < 3; ++i)
            settle();
        QCOMPARE(subjects(), held ? QStringList() : QStringList{QStringLiteral("Under a lock")});
        if (!held)
            return;
        // Held for longer than the mail tools allow a lock: one warning, not one a look.
        m_nowMs += 6 * 60 * 1000;
        if (lock == QLatin1String("dot"))
            writeTestFile(dotLock, ""); // renewed, as a writer that holds it long does
        m_watch->lookAll();
        m_watch->lookAll();
        QCOMPARE(boxesNamed(QStringLiteral("watchTrouble")).size(), 1);
        QVERIFY(boxesNamed(QStringLiteral("watchTrouble")).first()->text().contains(QStringLiteral("lock")));
        QCOMPARE(subjects(), QStringList());
        // Let go: the message is read once the mbox has settled.
        QFile::remove(dotLock);
        holder.closeWriteChannel();
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(10000));
        m_watch->lookAll();
        QCOMPARE(subjects(), QStringList());
        settle();
        QCOMPARE(subjects(), QStringList{QStringLiteral("Under a lock")});
        QCOMPARE(boxesNamed(QStringLiteral("watchTrouble")).size(), 1);
    }

    // A copy the service made but no dialog took over (the service was killed in between) is
    // kept for the report at the next start.
    void leftCopiesAreKept()
    {
        writeTestFile(dataFolder() + QStringLiteral("/watched/incoming/message-AbCdEf"), message("Left behind"));
        watch({m_maildir});
        QCOMPARE(filesIn(dataFolder() + QStringLiteral("/watched/incoming")), QStringList());
        QCOMPARE(keptCount(), 1);
        QVERIFY(contentOf(messagesFolder() + filesIn(messagesFolder()).first()).contains("Subject: Left behind"));
        QCOMPARE(dialogs().size(), 0);
    }

    // Copies a killed service had named but not told: the start summary counts them and names
    // their senders, read from the copies, as the other summaries do; nothing is told twice.
    void keptBeforeARestartNamesItsSenders()
    {
        watch({m_maildir});
        m_watch.reset();
        const QStringList senders{QStringLiteral("Ann Smith"), QStringLiteral("Cid Moss")};
        QByteArray journal;
        for (int i = 0; i < senders.size(); ++i) {
            const QString delivered = deliver(m_maildir, "Kept before");
            QByteArray text = contentOf(delivered);
            if (i == 1)
                text.replace("Ann Smith <ann@example.org>", "Cid Moss <cid@example.org>");
            const QString name = QStringLiteral("message_%1.%2").arg(i + 1).arg(messageFileExtension());
            const QString copy = writeTestFile(messagesFolder() + name, text);
            struct stat status {};
            QCOMPARE(::stat(QFile::encodeName(copy).constData(), &status), 0);
            journal += journalLine({'/' + QFile::encodeName(QFileInfo(delivered).fileName()), name,
                                    quint64(status.st_dev), quint64(status.st_ino), false});
        }
        writeTestFile(watchJournalPath(watchStatePath(m_maildir)), journal);
        watch({m_maildir});
        QCOMPARE(shownSummaries(), QStringList{watchSummaryText(2, m_maildir, senders)});
        QCOMPARE(dialogs().size(), 0);
        QCOMPARE(keptCount(), 2);
        closeEverything();
        m_watch->lookAll();
        QCOMPARE(shownSummaries(), QStringList());
        QCOMPARE(dialogs().size(), 0);
    }

    // The folder's state is written a moment after the dialog opens, once it is drawn: a kill
    // in between leaves the copy in the journal, and the next start neither tells the message
    // again nor loses its copy.
    void killBeforeTheStateIsWritten()
    {
        watch({m_maildir});
        const QString statePath = watchStatePath(m_maildir);
        QTRY_VERIFY(QFileInfo::exists(statePath)); // the first look's
        deliver(m_maildir, "Before the state");
        m_watch->lookAll();
        QCOMPARE(subjects(), QStringList{QStringLiteral("Before the state")});
        const QByteArray state = contentOf(statePath);
        const QByteArray journal = contentOf(watchJournalPath(statePath));
        QVERIFY2(journal.startsWith("named ") && journal.contains("\ntold "), journal.constData());
        // What a kill leaves: the dialog's copy, and the files as they are now.
        m_watch.reset();
        for (transparentF *dialog : dialogs())
            dialog->finish(CloseReason::Hide);
        closeEverything();
        writeTestFile(statePath, state);
        writeTestFile(watchJournalPath(statePath), journal);
        watch({m_maildir});
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 0);
        QCOMPARE(shownSummaries(), QStringList());
        QCOMPARE(keptSubjects(), QStringList{QStringLiteral("Before the state")});
    }

    // An archive appended to an mbox at once is read a part at a time: every message told once
    // and whole, also one larger than a part.
    void largeAppendIsReadInParts_data()
    {
        QTest::addColumn<int>("partBytes"); // 0: up to a blank line inside the third message
        QTest::addColumn<int>("bodyLines"); // of the third message
        QTest::addRow("parts of a few messages") << 700 << 1;
        QTest::addRow("a part that ends at a blank line inside a message") << 0 << 1;
        QTest::addRow("a message larger than a part") << 700 << 200;
        QTest::addRow("all in one part") << 64 * 1024 * 1024 << 200;
    }
    void largeAppendIsReadInParts()
    {
        QFETCH(int, partBytes);
        QFETCH(int, bodyLines);
        QVERIFY(writeSetting(setting::WatchBurst, QStringLiteral("100"))); // a dialog each
        watch({m_mbox});
        m_watch->setMboxPartBytes(partBytes);
        QByteArray appended;
        QStringList expected;
        for (int i = 0; i < 6; ++i) {
            QByteArray entry = mboxEntry("Archived " + QByteArray::number(i));
            if (i == 2) // before the blank line that ends it
                entry.insert(entry.size() - 1, "First paragraph\n\nSecond paragraph\n"
                                                   + QByteArray("A long body goes on\n").repeated(bodyLines));
            appended += entry;
            expected << QStringLiteral("Archived %1").arg(i);
        }
        if (partBytes == 0)
            m_watch->setMboxPartBytes(appended.indexOf("First paragraph\n\n") + 17);
        {
            QFile mbox(m_mbox);
            QVERIFY(mbox.open(QIODevice::Append));
            QCOMPARE(mbox.write(appended), appended.size());
        }
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), expected, kWaitMs);
        QCOMPARE(keptCount(), 6);
        QByteArray kept;
        for (const QString &name : filesIn(messagesFolder()))
            kept += contentOf(messagesFolder() + name);
        QCOMPARE(kept.count("A long body goes on"), bodyLines);
        QCOMPARE(kept.count("Second paragraph"), 1);
        QCOMPARE(kept.count("Shall we have lunch on Friday?"), 6);
    }

    // An mbox being written: nothing is read while a writer holds its lock or while its last
    // message is not whole.
    void mboxBeingWritten()
    {
        watch({m_mbox});
        fakeClock();
        writeTestFile(m_mbox + QStringLiteral(".lock"), "");
        QFile mbox(m_mbox);
        QVERIFY(mbox.open(QIODevice::Append));
        const QByteArray entry = mboxEntry("Written slowly");
        mbox.write(entry.left(40));
        mbox.flush();
        settle();
        QCOMPARE(dialogs().size(), 0);
        QVERIFY(QFile::remove(m_mbox + QStringLiteral(".lock")));
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 0); // half a message
        mbox.write(entry.mid(40));
        mbox.close();
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 0); // whole, but the file has not settled yet
        settle();
        QCOMPARE(subjects(), QStringList{QStringLiteral("Written slowly")});
    }

    // What a mail program does with a shown message, and whether its dialog closes.
    void dialogClosesWhenRead_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("closeWhenRead");
        QTest::addColumn<bool>("closes");
        QTest::addRow("seen") << QStringLiteral("seen") << QString() << true;
        QTest::addRow("seen, the setting off") << QStringLiteral("seen") << QStringLiteral("0") << false;
        QTest::addRow("moved to cur, not seen") << QStringLiteral("old") << QString() << false;
        QTest::addRow("flagged in new") << QStringLiteral("flagged") << QString() << false;
        QTest::addRow("removed") << QStringLiteral("removed") << QString() << true;
    }
    void dialogClosesWhenRead()
    {
        QFETCH(QString, step);
        QFETCH(QString, closeWhenRead);
        QFETCH(bool, closes);
        if (!closeWhenRead.isEmpty())
            QVERIFY(writeSetting(setting::CloseWhenRead, closeWhenRead));
        watch({m_maildir});
        const QString file = deliver(m_maildir, "Read me");
        QTRY_COMPARE_WITH_TIMEOUT(dialogs().size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(keptCount(), 1, kWaitMs);
        const QString name = QFileInfo(file).fileName();
        if (step == QLatin1String("seen"))
            QVERIFY(QFile::rename(file, m_maildir + QStringLiteral("/cur/") + name + QStringLiteral(":2,S")));
        else if (step == QLatin1String("old"))
            QVERIFY(QFile::rename(file, m_maildir + QStringLiteral("/cur/") + name + QStringLiteral(":2,")));
        else if (step == QLatin1String("flagged"))
            QVERIFY(QFile::rename(file, m_maildir + QStringLiteral("/cur/") + name + QStringLiteral(":2,F")));
        else
            QVERIFY(QFile::remove(file));
        if (closes) {
            QTRY_COMPARE_WITH_TIMEOUT(dialogs().size(), 0, kWaitMs);
        } else {
            m_watch->lookAll();
            QCOMPARE(dialogs().size(), 1);
        }
        // The copy stays for the report however the dialog went.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(keptCount(), 1);
    }

    // What is not a plain message file in new/ is no mail: the service neither reads through a
    // link nor waits on a FIFO, and the mail after it is still told.
    void oddFilesInNew_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("a FIFO") << QStringLiteral("fifo");
        QTest::addRow("a link to another file") << QStringLiteral("link");
        QTest::addRow("a link to nowhere") << QStringLiteral("dangling");
        QTest::addRow("a folder") << QStringLiteral("folder");
    }
    void oddFilesInNew()
    {
        QFETCH(QString, kind);
        watch({m_maildir});
        const QString odd = m_maildir + QStringLiteral("/new/1765555555.odd.test");
        const QString secret = writeTestFile(m_root + QStringLiteral("/secret"), "Subject: not mail\n\nkey\n");
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(secret, odd));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(m_root + QStringLiteral("/nothing"), odd));
        else
            QVERIFY(QDir().mkpath(odd));
        m_watch->lookAll();
        deliver(m_maildir, "After the odd one");
        m_watch->lookAll();
        QCOMPARE(subjects(), QStringList{QStringLiteral("After the odd one")});
        m_watch->minuteTick();
        QCOMPARE(dialogs().size(), 1);
        QCOMPARE(boxesNamed(QStringLiteral("watchTrouble")).size(), 0);
    }


    // A quiet time that starts and ends during a flood of 3,000 messages: no message opens a
    // dialog of its own because the quiet time ended in the middle of a look; the quiet
    // summary and the flood's together count every message.
    void quietTimeWithinAFlood()
    {
        if (!haveTool(QStringLiteral("xdotool")) || !have(QStringLiteral("python3")) || !atspiAvailable())
            MAILWICK_SKIP_MISSING("needs xdotool, python3 and the AT-SPI bindings");
        QVERIFY(writeList(setting::WatchFolders, {m_maildir}));
        QProcess service;
        auto end = qScopeGuard([&service] { endProcess(service); });
        QVERIFY(startService(service, 1));
        const int kCount = 3000;
        QProcess deliverer;
        auto endDeliverer = qScopeGuard([&deliverer] { endProcess(deliverer); });
        QElapsedTimer since;
        since.start();
        startDelivering(deliverer, m_maildir, kCount, 0.001);
        QVERIFY(deliverer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(since.elapsed() >= 600, kWaitMs);
        QVERIFY(runToEnd(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Quiet")}));
        QTRY_VERIFY_WITH_TIMEOUT(since.elapsed() >= 2000, kWaitMs);
        QVERIFY2(deliverer.state() == QProcess::Running, "the flood was over before the quiet time ended");
        // The quiet summary is shown by a process of its own, which outlives the test's.
        auto endSummary = qScopeGuard([] {
            for (const QString &window : windowsTitled(QStringLiteral("Mailwick")))
                if (const qint64 pid = windowPid(window); pid > 0)
                    ::kill(pid_t(pid), SIGTERM);
        });
        QVERIFY(runToEnd(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Resume")}, {},
                    accessibleEnvironment().toStringList()));
        QVERIFY(deliverer.waitForFinished(120000));
        QTRY_COMPARE_WITH_TIMEOUT(keptCount(), kCount + 0, 120000);
        QTest::qWait(1000); // the last look's boxes have come
        QCOMPARE(windowsTitled(QStringLiteral("E-Mailwick")), QStringList());
        SpokenCounts counts;
        QTRY_VERIFY_WITH_TIMEOUT((counts = spokenCounts(accessibleEnvironment())).quiet > 0
                                     && counts.floods.value(m_maildir) + counts.quiet == kCount, kWaitMs);
        QCOMPARE(counts.floods.keys(), QStringList{m_maildir});
    }

    // Two start summaries (mail that came while the service was away, in a Maildir and an
    // mbox) and a flood's box stand beside each other where notifications go, none over
    // another; each names who sent its mail.
    void boxesStandApart()
    {
        if (!haveTool(QStringLiteral("xdotool")) || !have(QStringLiteral("python3")) || !atspiAvailable())
            MAILWICK_SKIP_MISSING("needs xdotool, python3 and the AT-SPI bindings");
        const QString lists = makeMaildir(m_root + QStringLiteral("/Lists"));
        QVERIFY(writeList(setting::WatchFolders, {m_maildir, m_mbox, lists}));
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("5")));
        QVERIFY(writeSetting(setting::SubsequentPositions, QStringLiteral("2")));
        {
            QProcess first;
            QVERIFY(startService(first, 3));
            endProcess(first);
        }
        deliver(m_maildir, "While away");
        append(m_mbox, mboxEntry("While away too"));
        ageFile(m_mbox);
        QProcess service;
        auto end = qScopeGuard([&service] { endProcess(service); });
        QVERIFY(startService(service, 3));
        QCOMPARE(waitForWindows(QStringLiteral("Mailwick"), 2, service.processId()).size(), 2);
        QProcess deliverer;
        startDelivering(deliverer, lists, 12, 0);
        QVERIFY(deliverer.waitForFinished(kWaitMs));
        const QStringList boxes = waitForWindows(QStringLiteral("Mailwick"), 3, service.processId());
        QCOMPARE(boxes.size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(spokenCounts(accessibleEnvironment()).floods.value(lists), 12, kWaitMs);
        const QStringList names = spokenCounts(accessibleEnvironment()).names;
        QVERIFY2(names.contains(watchSummaryText(1, m_maildir, {QStringLiteral("Ann Smith")})), qPrintable(names.join(u'|')));
        QVERIFY2(names.contains(watchSummaryText(1, m_mbox, {QStringLiteral("Ann Smith")})), qPrintable(names.join(u'|')));
        const QRegularExpression flood(QStringLiteral("^12 new messages in %1 from Sender \\d+, Sender \\d+, Sender \\d+ and 9 others$")
                                           .arg(QRegularExpression::escape(lists)));
        QVERIFY2(names.indexOf(flood) >= 0, qPrintable(names.join(u'|')));
        QTest::qWait(500); // the window manager has framed them
        QList<QRect> frames;
        for (const QString &box : boxes)
            frames.append(windowGeometry(box));
        for (qsizetype i = 0; i < frames.size(); ++i) {
            QVERIFY(!frames[i].isEmpty());
            for (qsizetype j = i + 1; j < frames.size(); ++j)
                QVERIFY2(!frames[i].intersects(frames[j]), qPrintable(QStringLiteral("%1,%2 %3x%4 over %5,%6 %7x%8")
                    .arg(frames[i].x()).arg(frames[i].y()).arg(frames[i].width()).arg(frames[i].height())
                    .arg(frames[j].x()).arg(frames[j].y()).arg(frames[j].width()).arg(frames[j].height())));
        }
        if (!qEnvironmentVariableIsEmpty("MAILWICK_SHOT"))
            screenshot(QStringLiteral("root")).save(qEnvironmentVariable("MAILWICK_SHOT"));
    }

    // A flood in a Maildir++ subfolder is its own: the inbox's open dialogs stay open and out
    // of its count, and its box says the count it shows, for the eye and for a screen reader.
    void floodInASubfolderKeepsToItsFolder()
    {
        const QString sub = makeMaildir(m_maildir + QStringLiteral("/.Lists"));
        watch({m_maildir});
        fakeClock();
        deliver(m_maildir, "Inbox one");
        deliver(m_maildir, "Inbox two");
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 2);
        m_nowMs += 500;
        for (int i = 0; i < 6; ++i)
            deliver(sub, "List " + QByteArray::number(i));
        m_watch->lookAll();
        m_nowMs += 500;
        for (int i = 0; i < 4; ++i)
            deliver(sub, "More list " + QByteArray::number(i));
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 2);
        const QString text = watchSummaryText(10, sub, {QStringLiteral("Ann Smith")});
        QCOMPARE(shownSummaries(), QStringList{text});
        QMessageBox *box = boxesNamed(QStringLiteral("watchSummary")).first();
        QCOMPARE(box->accessibleName(), text);
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->accessibleName(), text);
    }

    void messageSenders_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("sender");
        QTest::addRow("name and address") << QByteArray("From: Ann Lee <ann@example.org>\nSubject: x\n\nFrom: body\n") << "Ann Lee";
        QTest::addRow("quoted name") << QByteArray("Subject: x\nFROM: \"Lee, Ann\" <ann@example.org>\n\n") << "Lee, Ann";
        QTest::addRow("bare address") << QByteArray("From: ci@example.org\n\n") << "ci@example.org";
        QTest::addRow("address in brackets") << QByteArray("From: <ci@example.org>\r\n\r\n") << "ci@example.org";
        QTest::addRow("comment name") << QByteArray("From: bob@example.org (Bob Stone)\n\n") << "Bob Stone";
        QTest::addRow("encoded word") << QByteArray("From: =?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <j@example.org>\n\n") << QStringLiteral("Jürgen Müller");
        QTest::addRow("folded") << QByteArray("From: Ann\n  Lee <ann@example.org>\nTo: b@example.org\n\n") << "Ann Lee";
        QTest::addRow("Latin-1 bytes") << QByteArray("From: Ren\xe9 <r@example.org>\n\n") << QStringLiteral("René");
        QTest::addRow("only in the body") << QByteArray("Subject: x\n\nFrom: Eve <eve@example.org>\n") << "";
        QTest::addRow("none") << QByteArray() << "";
    }
    void messageSenders()
    {
        QFETCH(QByteArray, message);
        QTEST(messageSender(message), "sender");
    }

    void sendersTexts_data()
    {
        QTest::addColumn<QStringList>("senders");
        QTest::addColumn<QString>("text");
        QTest::addRow("none") << QStringList() << "";
        QTest::addRow("one") << QStringList{"Ann Lee"} << "from Ann Lee";
        QTest::addRow("one, twice") << QStringList{"Ann Lee", "Ann Lee"} << "from Ann Lee";
        QTest::addRow("two") << QStringList{"Ann Lee", "Bob Stone"} << "from Ann Lee and Bob Stone";
        QTest::addRow("three") << QStringList{"Ann Lee", "Bob Stone", "CI"} << "from Ann Lee, Bob Stone and CI";
        QTest::addRow("four") << QStringList{"Ann Lee", "Bob Stone", "CI", "Dee"} << "from Ann Lee, Bob Stone, CI and 1 other";
        QStringList fifty{"Ann Lee", "Bob Stone", "CI"};
        for (int i = 0; i < 47; ++i)
            fifty.append(QStringLiteral("Sender %1").arg(i));
        QTest::addRow("fifty") << fifty << "from Ann Lee, Bob Stone, CI and 47 others";
        QTest::addRow("unknown skipped") << QStringList{"", "CI", ""} << "from CI";
    }
    void sendersTexts()
    {
        QFETCH(QStringList, senders);
        QTEST(sendersText(senders), "text");
    }

    // While quiet, watched mail is kept and counted as a filter's is, a flood's messages too,
    // and no window opens.
    void quietTimeKeepsAndCounts()
    {
        watch({m_maildir});
        QVERIFY(startQuietTime(QDateTime::currentSecsSinceEpoch(), std::nullopt));
        deliver(m_maildir, "While quiet");
        m_watch->lookAll();
        for (int i = 0; i < 8; ++i)
            deliver(m_maildir, "A quiet flood " + QByteArray::number(i));
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 0);
        QCOMPARE(shownSummaries(), QStringList());
        QCOMPARE(keptCount(), 9);
        QCOMPARE(readQuietTime().messages, 9);
    }

    // A folder that goes away warns once, is tried at each minute and loses nothing.
    void troubledFolderWarnsOnce()
    {
        watch({m_maildir, m_mbox});
        const QString away = m_root + QStringLiteral("/away");
        QVERIFY(QDir().rename(m_maildir, away));
        QVERIFY(QFile::rename(m_mbox, m_root + QStringLiteral("/mbox.away")));
        m_watch->minuteTick();
        // Both in one box.
        QCOMPARE(boxesNamed(QStringLiteral("watchTrouble")).size(), 1);
        const QString told = boxesNamed(QStringLiteral("watchTrouble")).first()->text();
        QVERIFY(told.contains(QStringLiteral("each minute")));
        QVERIFY2(told.contains(m_maildir) && told.contains(m_mbox), qPrintable(told));
        m_watch->minuteTick();
        m_watch->minuteTick();
        QCOMPARE(boxesNamed(QStringLiteral("watchTrouble")).size(), 1);
        // Mail arrives while it is away; the folder comes back: the mail is announced.
        deliver(away, "Delivered while unmounted");
        QVERIFY(QDir().rename(away, m_maildir));
        QVERIFY(QFile::rename(m_root + QStringLiteral("/mbox.away"), m_mbox));
        m_watch->minuteTick();
        QCOMPARE(subjects(), QStringList{QStringLiteral("Delivered while unmounted")});
        // An empty mount point: a folder without new/ and cur/.
        QVERIFY(QDir().rename(m_maildir, away));
        QVERIFY(QDir().mkpath(m_maildir));
        m_watch->minuteTick();
        QCOMPARE(boxesNamed(QStringLiteral("watchTrouble")).size(), 2);
    }

    // A folder's watch starts when the options add it: mail that lands before the service's
    // first start is told at that start, and what was there before is not.
    void mailBeforeTheFirstStart()
    {
        QVERIFY(writeWatchSnapshot(m_maildir));
        QVERIFY(writeWatchSnapshot(m_mbox));
        deliver(m_maildir, "Before the first start");
        {
            QFile mbox(m_mbox);
            QVERIFY(mbox.open(QIODevice::Append));
            mbox.write(mboxEntry("Also before it"));
        }
        watch({m_maildir, m_mbox});
        fakeClock();
        settle(); // the mbox's last message is whole once the file has settled
        QCOMPARE(shownSummaries().size(), 2);
        QVERIFY(shownSummaries().contains(watchSummaryText(1, m_maildir, kAnn)));
        QVERIFY(shownSummaries().contains(watchSummaryText(1, m_mbox, kAnn)));
        QCOMPARE(keptCount(), 2);
    }

    // Entries that name one mailbox: a Maildir, its own Maildir++ subfolder, a link to it, its
    // path with a trailing slash. Each message is told once, and one box says what is refused.
    void eachMailboxOnce()
    {
        const QString sent = makeMaildir(m_maildir + QStringLiteral("/.Sent"));
        QVERIFY(QFile::link(m_maildir, m_root + QStringLiteral("/Inbox")));
        watch({m_maildir, sent + QLatin1Char('/'), m_root + QStringLiteral("/Inbox"), m_maildir + QLatin1Char('/'), m_mbox});
        QCOMPARE(m_watch->folders(), (QStringList{m_maildir, m_mbox}));
        QCOMPARE(boxesNamed(QStringLiteral("watchRefused")).size(), 1);
        const QString told = boxesNamed(QStringLiteral("watchRefused")).first()->text();
        QVERIFY2(told.contains(sent + QStringLiteral("/: it is part of ") + m_maildir), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("Inbox: it is the same mailbox as ") + m_maildir), qPrintable(told));
        deliver(m_maildir, "In the inbox");
        deliver(sent, "In the subfolder");
        m_watch->lookAll();
        m_watch->lookAll();
        QCOMPARE(subjects(), (QStringList{QStringLiteral("In the inbox"), QStringLiteral("In the subfolder")}));
        QCOMPARE(keptCount(), 2);
        // The list read again as it was (another setting written): no second box.
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("601")));
        m_watch->minuteTick();
        QCOMPARE(boxesNamed(QStringLiteral("watchRefused")).size(), 1);
    }

    // A Maildir whose new/ leads into the service's own messages folder would tell its own
    // copies without end: it is refused.
    void ownDataFolderIsRefused()
    {
        const QString loop = m_root + QStringLiteral("/Loop");
        QVERIFY(QDir().mkpath(loop + QStringLiteral("/cur")));
        QVERIFY(QDir().mkpath(messagesFolder()));
        QVERIFY(QFile::link(QDir::cleanPath(messagesFolder()), loop + QStringLiteral("/new")));
        watch({loop, m_maildir});
        QCOMPARE(m_watch->folders(), QStringList{m_maildir});
        QCOMPARE(boxesNamed(QStringLiteral("watchRefused")).size(), 1);
        QVERIFY(boxesNamed(QStringLiteral("watchRefused")).first()->text().contains(QStringLiteral("own data folder")));
        deliver(m_maildir, "Told once");
        for (int look = 0; look < 3; ++look)
            m_watch->lookAll();
        QCOMPARE(subjects(), QStringList{QStringLiteral("Told once")});
        QCOMPARE(keptCount(), 1);
    }

    // A list far longer than the limit: read a part at each turn of the event loop (each look
    // at the clock is a millisecond here), its first entries watched, the rest refused in one
    // box, the missing ones in one other; mail is told meanwhile and once it is put right.
    void longListIsReadInParts()
    {
        QStringList entries{m_maildir};
        for (int i = 0; i < 3000; ++i)
            entries.append(m_root + QStringLiteral("/missing-%1").arg(i));
        QVERIFY(writeList(setting::WatchFolders, entries));
        qint64 now = 0;
        m_watch = std::make_unique<MailWatch>();
        m_watch->setClock([&now] { return ++now; });
        followSettings();
        m_watch->start();
        QVERIFY(m_watch->reading());
        QVERIFY(m_watch->folders().size() < 100);
        deliver(m_maildir, "While the list is read");
        QTRY_VERIFY_WITH_TIMEOUT(!m_watch->reading(), kWaitMs);
        QCOMPARE(m_watch->folders().size(), kWatchFoldersLimit);
        QCOMPARE(boxesNamed(QStringLiteral("watchRefused")).size(), 1);
        QVERIFY(boxesNamed(QStringLiteral("watchRefused")).first()->text().contains(
            QStringLiteral("the first 1000 are watched, the other 2001 are not")));
        QCOMPARE(boxesNamed(QStringLiteral("watchTrouble")).size(), 1);
        QVERIFY(boxesNamed(QStringLiteral("watchTrouble")).first()->text().contains(QStringLiteral("999 watched folders")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("While the list is read")}, kWaitMs);
        // Put right.
        QVERIFY(writeList(setting::WatchFolders, {m_maildir}));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->folders(), QStringList{m_maildir}, kWaitMs);
        deliver(m_maildir, "Once put right");
        m_watch->lookAll();
        QCOMPARE(subjects(), (QStringList{QStringLiteral("Once put right"), QStringLiteral("While the list is read")}));
    }

    // A dialog still closes when its message is read after its folder left the list for a
    // moment.
    void dialogClosesAfterTheListChanged()
    {
        watch({m_maildir});
        const QString file = deliver(m_maildir, "Read me later");
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 1);
        QVERIFY(writeList(setting::WatchFolders, {m_mbox}));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->folders(), QStringList{m_mbox}, kWaitMs);
        QVERIFY(writeList(setting::WatchFolders, {m_maildir}));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->folders(), QStringList{m_maildir}, kWaitMs);
        QVERIFY(QFile::rename(file, m_maildir + QStringLiteral("/cur/") + QFileInfo(file).fileName() + QStringLiteral(":2,S")));
        m_watch->lookAll();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs().size(), 0, kWaitMs);
    }

    // The data folder cannot take the messages (full, or a folder that refuses): none is marked
    // known, one warning says so, and once it can take them every message is kept and told.
    void messagesWaitWhileTheDataFolderCannotTakeThem_data()
    {
        QTest::addColumn<bool>("full"); // else immutable
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addRow("16 MB file system, 150 of 200 KB") << true << 150 << 200 * 1024;
        QTest::addRow("immutable messages folder, 21") << false << 21 << 2000;
    }
    void messagesWaitWhileTheDataFolderCannotTakeThem()
    {
        QFETCH(bool, full);
        QFETCH(int, count);
        QFETCH(int, size);
        const QString data = dataFolder();
        QVERIFY(QDir().mkpath(messagesFolder()));
        const auto unmount = qScopeGuard([&] {
            m_watch.reset();
            closeEverything();
            setImmutable(messagesFolder(), false);
            if (full)
                QProcess::execute(QStringLiteral("umount"), {data});
        });
        if (full) {
            if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                            QStringLiteral("size=16m"), QStringLiteral("tmpfs"), data}) != 0)
                MAILWICK_SKIP("needs to mount a small file system (root)");
            QVERIFY(QDir().mkpath(messagesFolder()));
        } else if (!setImmutable(messagesFolder(), true)) {
            MAILWICK_SKIP("the file system has no immutable flag for this user");
        }
        watch({m_maildir});
        const QByteArray filler = "\n" + QByteArray(size, 'x') + "\n";
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("big.%1").arg(i);
            QByteArray text = message("Big " + QByteArray::number(i));
            writeTestFile(m_maildir + QStringLiteral("/tmp/") + name, text + filler);
            names.append(name);
        }
        for (const QString &name : std::as_const(names))
            QFile::rename(m_maildir + QStringLiteral("/tmp/") + name, m_maildir + QStringLiteral("/new/") + name);
        m_watch->lookAll();
        const int keptFirst = keptCount();
        QVERIFY2(keptFirst < count, qPrintable(QString::number(keptFirst)));
        QTRY_COMPARE_WITH_TIMEOUT(boxesNamed(QStringLiteral("watchKeepTrouble")).size(), 1, kWaitMs);
        QVERIFY(boxesNamed(QStringLiteral("watchKeepTrouble")).first()->text().contains(QDir::toNativeSeparators(messagesFolder())));
        // The summary counts only what was kept.
        const QStringList early = shownSummaries();
        QCOMPARE(early, keptFirst ? QStringList{watchSummaryText(keptFirst, m_maildir, kAnn)} : QStringList());
        // Still no room: tried again, nothing lost, no second warning.
        m_watch->minuteTick();
        m_watch->minuteTick();
        QCOMPARE(keptCount(), keptFirst);
        QCOMPARE(boxesNamed(QStringLiteral("watchKeepTrouble")).size(), 1);
        for (QMessageBox *box : boxesNamed(QStringLiteral("watchKeepTrouble")))
            box->close();
        // Room again: the minute's look keeps and tells every waiting message.
        if (full)
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,size=128m"), data}), 0);
        else
            QVERIFY(setImmutable(messagesFolder(), false));
        m_watch->minuteTick();
        QCOMPARE(keptCount(), count);
        QCOMPARE(shownSummaries(), QStringList{watchSummaryText(count, m_maildir, kAnn)});
        QCOMPARE(boxesNamed(QStringLiteral("watchKeepTrouble")).size(), 0);
        // Known now: a restart tells none of them again.
        m_watch.reset();
        closeEverything();
        watch({m_maildir});
        m_watch->lookAll();
        QCOMPARE(shownSummaries(), QStringList());
        QCOMPARE(keptCount(), count);
    }

    // A folder added in the options is watched at once, and one removed is let go.
    void foldersFollowTheSetting()
    {
        watch({});
        QVERIFY(writeList(setting::WatchFolders, {m_maildir}));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->folders(), QStringList{m_maildir}, kWaitMs);
        deliver(m_maildir, "Watched since the options");
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Watched since the options")}, kWaitMs);
        QVERIFY(writeList(setting::WatchFolders, {}));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->folders(), QStringList(), kWaitMs);
        deliver(m_maildir, "No longer watched");
        m_watch->lookAll();
        QCOMPARE(subjects(), QStringList{QStringLiteral("Watched since the options")});
    }

    // Paths as a hand-edited settings file may give them: from the home folder.
    void foldersFromTheHome_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addRow("~/") << QStringLiteral("~/Mail/Maildir");
        QTest::addRow("relative") << QStringLiteral("Mail/Maildir");
        QTest::addRow("trailing slash and blanks") << QStringLiteral(" ~/Mail/Maildir/ ");
    }
    void foldersFromTheHome()
    {
        QFETCH(QString, given);
        const QString home = m_root + QStringLiteral("/home");
        const QString maildir = makeMaildir(home + QStringLiteral("/Mail/Maildir"));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        watch({given});
        QCOMPARE(m_watch->folders(), QStringList{maildir});
        deliver(maildir, "Home mail");
        m_watch->lookAll();
        QCOMPARE(subjects(), QStringList{QStringLiteral("Home mail")});
    }

    // A file system without inotify: the minute finds the mail.
    void theMinuteFindsWhatNoEventTold()
    {
        watch({m_maildir});
        // Delivered while the service is busy elsewhere: no event is handled before the tick.
        deliver(m_maildir, "Found by the minute");
        m_watch->minuteTick();
        QCOMPARE(subjects(), QStringList{QStringLiteral("Found by the minute")});
    }

    // procmail delivers into an mbox, maildrop into a Maildir; both are announced.
    void mailFiltersDeliver()
    {
        if (!have(QStringLiteral("procmail")) || !have(QStringLiteral("maildrop")))
            MAILWICK_SKIP_MISSING("needs procmail and maildrop");
        watch({m_maildir, m_mbox});
        const QString home = m_root + QStringLiteral("/home");
        QDir().mkpath(home);
        writeTestFile(home + QStringLiteral("/.procmailrc"),
                      "DEFAULT=" + QFile::encodeName(m_mbox) + "\nLOCKFILE=\n");
        QVERIFY(runToEnd(QStringLiteral("procmail"), {QStringLiteral("-m"), home + QStringLiteral("/.procmailrc")},
                    mboxEntry("By procmail"), {QStringLiteral("HOME=") + home}));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("By procmail")}, kWaitMs);
        const QString filter = writeTestFile(home + QStringLiteral("/.mailfilter"),
                                             "to \"" + QFile::encodeName(m_maildir) + "/\"\n");
        QFile::setPermissions(filter, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(runToEnd(QStringLiteral("maildrop"), {filter}, message("By maildrop"), {QStringLiteral("HOME=") + home}));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), (QStringList{QStringLiteral("By maildrop"), QStringLiteral("By procmail")}), kWaitMs);
        QCOMPARE(keptCount(), 2);
        QVERIFY(contentOf(m_mbox).contains("Subject: By procmail"));
    }

    // An IMAP account on a real dovecot, a message delivered into it and mbsync syncing it into
    // the watched Maildir: its dialog opens, the Maildir's file is left as mbsync wrote it.
    // neomutt then opens it: no second announcement, and the dialog closes.
    void imapSyncAndAReader()
    {
        const QString dovecot = QStringLiteral("/usr/sbin/dovecot");
        if (!have(dovecot) || !have(QStringLiteral("doveadm")) || !have(QStringLiteral("mbsync")))
            MAILWICK_SKIP_MISSING("needs dovecot-imapd and isync (mbsync)");
        // Dovecot keeps mail for no account of uid 0: as root the account is nobody's, in a
        // folder of the system's temporary folder that nobody may enter.
        QTemporaryDir serverDir(QDir::tempPath() + QStringLiteral("/mailwick-dovecot-XXXXXX"));
        QVERIFY(serverDir.isValid());
        const QString server = serverDir.path();
        QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
        QDir().mkpath(server + QStringLiteral("/run"));
        QDir().mkpath(server + QStringLiteral("/home"));
        const bool root = ::getuid() == 0;
        const uint mailUid = root ? 65534 : ::getuid();
        const uint mailGid = root ? 65534 : ::getgid();
        QVERIFY(::chown(QFile::encodeName(server + QStringLiteral("/home")).constData(), mailUid, mailGid) == 0);
        const int port = freeLoopbackPort();
        const QByteArray user = qgetenv("USER").isEmpty() ? QByteArray("root") : qgetenv("USER");
        writeTestFile(server + QStringLiteral("/passwd"),
                      "ann:{PLAIN}secret:" + QByteArray::number(mailUid) + ":" + QByteArray::number(mailGid)
                          + "::" + QFile::encodeName(server) + "/home::\n");
        QByteArray conf =
            "base_dir = " + QFile::encodeName(server) + "/run\n"
            "state_dir = " + QFile::encodeName(server) + "/state\n"
            "log_path = " + QFile::encodeName(server) + "/dovecot.log\n"
            "protocols = imap\nlisten = 127.0.0.1\nssl = no\ndisable_plaintext_auth = no\n"
            "auth_mechanisms = plain login\nfirst_valid_uid = 0\n"
            "mail_location = maildir:~/Maildir\n"
            "passdb {\n  driver = passwd-file\n  args = " + QFile::encodeName(server) + "/passwd\n}\n"
            "userdb {\n  driver = passwd-file\n  args = " + QFile::encodeName(server) + "/passwd\n}\n"
            "service imap-login {\n  inet_listener imap {\n    address = 127.0.0.1\n    port = " + QByteArray::number(port) + "\n  }\n"
            "  inet_listener imaps {\n    port = 0\n  }\n}\n"
            "service pop3-login {\n  inet_listener pop3 {\n    port = 0\n  }\n}\n";
        if (!root)
            conf += "default_internal_user = " + user + "\ndefault_login_user = " + user + "\n";
        const QString config = writeTestFile(server + QStringLiteral("/dovecot.conf"), conf);
        QProcess daemon;
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        daemon.start(dovecot, {QStringLiteral("-F"), QStringLiteral("-c"), config});
        QVERIFY(daemon.waitForStarted());
        const auto stop = qScopeGuard([&] {
            daemon.terminate();
            if (!daemon.waitForFinished(10000))
                daemon.kill();
        });
        QTRY_VERIFY_WITH_TIMEOUT(listeningOn(port), kWaitMs);

        // The watched Maildir is mbsync's copy of the account's inbox.
        const QString synced = m_root + QStringLiteral("/Synced");
        QDir().mkpath(synced);
        const QString mbsyncrc = writeTestFile(
            m_root + QStringLiteral("/mbsyncrc"),
            "IMAPAccount test\nHost 127.0.0.1\nPort " + QByteArray::number(port) + "\nUser ann\nPass secret\n"
            "SSLType None\nAuthMechs LOGIN\n\n"
            "IMAPStore remote\nAccount test\n\n"
            "MaildirStore local\nPath " + QFile::encodeName(synced) + "/\nInbox " + QFile::encodeName(synced) + "/\n\n"
            "Channel inbox\nFar :remote:\nNear :local:\nPatterns INBOX\nCreate Near\nSyncState *\n");
        // A first sync makes the Maildir; watched from then on.
        QVERIFY(runToEnd(QStringLiteral("mbsync"), {QStringLiteral("-c"), mbsyncrc, QStringLiteral("-a")}));
        watch({synced});
        QVERIFY(runToEnd(QStringLiteral("doveadm"), {QStringLiteral("-c"), config, QStringLiteral("save"), QStringLiteral("-u"),
                                                QStringLiteral("ann"), QStringLiteral("-m"), QStringLiteral("INBOX")},
                    message("Through IMAP")));
        QVERIFY(runToEnd(QStringLiteral("mbsync"), {QStringLiteral("-c"), mbsyncrc, QStringLiteral("-a")}));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Through IMAP")}, kWaitMs);
        const QStringList delivered = QDir(synced + QStringLiteral("/new")).entryList(QDir::Files);
        QCOMPARE(delivered.size(), 1);
        const QString file = synced + QStringLiteral("/new/") + delivered.first();
        const Snapshot before = snapshot(file);
        QVERIFY(before.bytes.contains("Subject: Through IMAP"));
        QTRY_COMPARE_WITH_TIMEOUT(keptCount(), 1, kWaitMs);
        QCOMPARE(snapshot(file), before);

        if (!have(QStringLiteral("neomutt")) || !have(QStringLiteral("tmux")))
            MAILWICK_SKIP_MISSING("needs neomutt and tmux for the reader's part");
        // neomutt opens the message and leaves: it moves to cur/ marked seen.
        const QString muttrc = writeTestFile(
            m_root + QStringLiteral("/neomuttrc"),
            "set mbox_type=Maildir\nset folder=\"" + QFile::encodeName(synced) + "\"\nset spoolfile=\"" + QFile::encodeName(synced)
                + "\"\nset quit=yes\nset move=no\nset wait_key=no\nset mark_old=no\nset pager_stop=yes\n"
                  "set header_cache=\"\"\nset message_cachedir=\"\"\n");
        const QString socket = m_root + QStringLiteral("/tmux");
        QVERIFY(runToEnd(QStringLiteral("tmux"), {QStringLiteral("-S"), socket, QStringLiteral("new-session"), QStringLiteral("-d"),
                                             QStringLiteral("-x"), QStringLiteral("120"), QStringLiteral("-y"), QStringLiteral("40"),
                                             QStringLiteral("neomutt -n -F '%1' -e 'push <display-message><exit><quit>'").arg(muttrc)},
                    {}, {QStringLiteral("HOME=") + m_root, QStringLiteral("TERM=xterm")}));
        const auto stopTmux = qScopeGuard([&] {
            // Normally gone already: neomutt quit and its session with it.
            QProcess tmux;
            tmux.setStandardOutputFile(QProcess::nullDevice());
            tmux.setStandardErrorFile(QProcess::nullDevice());
            tmux.start(QStringLiteral("tmux"), {QStringLiteral("-S"), socket, QStringLiteral("kill-server")});
            tmux.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(QDir(synced + QStringLiteral("/new")).entryList(QDir::Files).isEmpty(), kWaitMs);
        const QStringList read = QDir(synced + QStringLiteral("/cur")).entryList(QDir::Files);
        QCOMPARE(read.size(), 1);
        QVERIFY2(read.first().endsWith(QStringLiteral("S")), qPrintable(read.first()));
        QTRY_COMPARE_WITH_TIMEOUT(dialogs().size(), 0, kWaitMs);
        // And a sync of the seen flag back to the server announces nothing.
        QVERIFY(runToEnd(QStringLiteral("mbsync"), {QStringLiteral("-c"), mbsyncrc, QStringLiteral("-a")}));
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 0);
        QCOMPARE(shownSummaries(), QStringList());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(keptCount(), 1);
    }
};

MAILWICK_TEST_MAIN(WatchServiceTest)
#include "tst_watchservice.moc"
