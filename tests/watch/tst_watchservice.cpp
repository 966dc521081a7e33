// The watch of the resident service, on real folders and real windows: new mail in a watched
// Maildir or mbox opens its dialog once, a flood one summary, mail that came while the service
// was away one summary at its start; a read message's dialog closes; the user's mailbox is
// never changed. Real mail tools deliver and read: procmail, maildrop, dovecot with mbsync,
// neomutt.
#include "TestEnvironment.h"
#include "notify/transparentF.h"
#include "records/FileIdentity.h"
#include "records/Folders.h"
#include "request/QuietTime.h"
#include "settings/QuietState.h"
#include "settings/Settings.h"
#include "records/WatchedPaths.h"
#include "watch/MailWatch.h"
#include "watch/WatchSnapshot.h"
#include "watch/WatchSummary.h"
#include "windows/WindowOpeners.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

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
        found.append(dialog->predmet);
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

int keptCount()
{
    return int(filesIn(messagesFolder()).size());
}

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

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    const bool open = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

// Runs a tool to its end; its output on failure.
bool run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
         const QStringList &environment = {}, QByteArray *output = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    const QByteArray said = process.readAll();
    if (output)
        *output = said;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "said:" << said;
        return false;
    }
    return true;
}

} // namespace

class WatchServiceTest : public QObject {
    Q_OBJECT
private:
    QString m_root;
    QString m_maildir;
    QString m_mbox;
    std::unique_ptr<MailWatch> m_watch;

    void watch(const QStringList &folders)
    {
        QVERIFY(writeList(setting::WatchFolders, folders));
        m_watch = std::make_unique<MailWatch>();
        m_watch->start();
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
            QCOMPARE(shownSummaries(), QStringList{watchSummaryText(count, m_maildir)});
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
        QCOMPARE(shownSummaries(), summarised ? QStringList{watchSummaryText(summarised, m_maildir)} : QStringList());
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
        {
            QFile mbox(m_mbox);
            QVERIFY(mbox.open(QIODevice::Append));
            mbox.write(mboxEntry("While away 3"));
        }
        watch({m_maildir, m_mbox});
        QCOMPARE(dialogs().size(), 0);
        QCOMPARE(shownSummaries().size(), 2);
        QVERIFY(shownSummaries().contains(watchSummaryText(2, m_maildir)));
        QVERIFY(shownSummaries().contains(watchSummaryText(1, m_mbox)));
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
        m_watch->lookAll();
        QCOMPARE(shownSummaries(), QStringList());
        QCOMPARE(dialogs().size(), 0);
        QCOMPARE(keptCount(), 3);
        // And mail after that is new again.
        QFile mbox(m_mbox);
        QVERIFY(mbox.open(QIODevice::Append));
        mbox.write(mboxEntry("After compacting"));
        mbox.close();
        m_watch->lookAll();
        QCOMPARE(subjects(), QStringList{QStringLiteral("After compacting")});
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
        writeTestFile(m_mbox + QStringLiteral(".lock"), "");
        QFile mbox(m_mbox);
        QVERIFY(mbox.open(QIODevice::Append));
        const QByteArray entry = mboxEntry("Written slowly");
        mbox.write(entry.left(40));
        mbox.flush();
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 0);
        QVERIFY(QFile::remove(m_mbox + QStringLiteral(".lock")));
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 0); // half a message
        mbox.write(entry.mid(40));
        mbox.close();
        m_watch->lookAll();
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
        QCOMPARE(shownSummaries().size(), 2);
        QVERIFY(shownSummaries().contains(watchSummaryText(1, m_maildir)));
        QVERIFY(shownSummaries().contains(watchSummaryText(1, m_mbox)));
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
        QVERIFY(run(QStringLiteral("procmail"), {QStringLiteral("-m"), home + QStringLiteral("/.procmailrc")},
                    mboxEntry("By procmail"), {QStringLiteral("HOME=") + home}));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("By procmail")}, kWaitMs);
        const QString filter = writeTestFile(home + QStringLiteral("/.mailfilter"),
                                             "to \"" + QFile::encodeName(m_maildir) + "/\"\n");
        QFile::setPermissions(filter, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(run(QStringLiteral("maildrop"), {filter}, message("By maildrop"), {QStringLiteral("HOME=") + home}));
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
        const int port = freePort();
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
        QTRY_VERIFY_WITH_TIMEOUT(listening(port), kWaitMs);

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
        QVERIFY(run(QStringLiteral("mbsync"), {QStringLiteral("-c"), mbsyncrc, QStringLiteral("-a")}));
        watch({synced});
        QVERIFY(run(QStringLiteral("doveadm"), {QStringLiteral("-c"), config, QStringLiteral("save"), QStringLiteral("-u"),
                                                QStringLiteral("ann"), QStringLiteral("-m"), QStringLiteral("INBOX")},
                    message("Through IMAP")));
        QVERIFY(run(QStringLiteral("mbsync"), {QStringLiteral("-c"), mbsyncrc, QStringLiteral("-a")}));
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
        QVERIFY(run(QStringLiteral("tmux"), {QStringLiteral("-S"), socket, QStringLiteral("new-session"), QStringLiteral("-d"),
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
        QVERIFY(run(QStringLiteral("mbsync"), {QStringLiteral("-c"), mbsyncrc, QStringLiteral("-a")}));
        m_watch->lookAll();
        QCOMPARE(dialogs().size(), 0);
        QCOMPARE(shownSummaries(), QStringList());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(keptCount(), 1);
    }
};

MAILWICK_TEST_MAIN(WatchServiceTest)
#include "tst_watchservice.moc"
