// The watch of a mail account against a real dovecot over TLS: new mail told once with a copy
// kept and the message left unseen on the server, a flood summed up, a message read elsewhere
// closing its dialog, restarts of the server and of the service, and the faults, each told once;
// two accounts side by side; the password from a real gnome-keyring on the test's own bus.

#include "KeyringDaemon.h"
#include "PrivateBus.h"
#include "KeptCopies.h"
#include "TestDovecot.h"
#include "TestEnvironment.h"
#include "accounts/AccountSecret.h"
#include "accounts/AccountSettings.h"
#include "notify/transparentF.h"
#include "records/CloseReason.h"
#include "records/Folders.h"
#include "request/MarkRead.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "watch/AccountWatch.h"
#include "watch/ImapFolderState.h"
#include "watch/WatchJournal.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <tuple>
#include <sys/stat.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

constexpr int kWaitMs = 20000;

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

QStringList boxTexts(const QString &name)
{
    QStringList texts;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible())
            texts.append(qobject_cast<QMessageBox *>(window)->text());
    }
    return texts;
}

// The origin Mark as Read was last asked for; the test's marker records it and marks nothing.
std::optional<MailOrigin> g_asked;

// Each open dialog's subject with where its message lives ("account/folder subject"), as its
// Mark as Read names it.
QStringList dialogOrigins()
{
    QStringList found;
    for (transparentF *dialog : dialogs()) {
        g_asked.reset();
        if (dialog->view().markRead)
            dialog->view().markRead(nullptr);
        found.append((g_asked ? g_asked->account + QLatin1Char('/') + g_asked->folder : QStringLiteral("nowhere")) + QLatin1Char(' ')
                     + dialog->view().subject.shown);
    }
    found.sort();
    return found;
}

// The test's session bus of its own, for the keyring; null where none could be started.
PrivateBus *g_bus = nullptr;


void closeEverything()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(dialogs().isEmpty(), kWaitMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_AccountWatch : public QObject {
    Q_OBJECT
    QTemporaryDir m_certificates;
    TestCertificate m_certificate;
    QString m_fingerprint;
    std::unique_ptr<TestDovecot> m_server;
    std::unique_ptr<AccountWatch> m_watch;

    Account account(const QByteArray &password = "secret", const QStringList &folders = {QStringLiteral("INBOX")}) const
    {
        Account made;
        made.id = QStringLiteral("acct1");
        made.name = QStringLiteral("Work");
        made.host = QStringLiteral("localhost");
        made.port = m_server->port();
        made.user = QStringLiteral("ann");
        made.folders = folders;
        made.secretSource = SecretSource::Command;
        made.passwordCommand = QStringLiteral("echo ") + QString::fromLatin1(password);
        made.acceptedCertificate = m_fingerprint;
        return made;
    }
    // Bob's account on the same server, beside Ann's.
    Account bobs(const QByteArray &password = "bobsecret", const QStringList &folders = {QStringLiteral("INBOX"), QStringLiteral("Family")}) const
    {
        Account made = account(password, folders);
        made.id = QStringLiteral("acct2");
        made.name = QStringLiteral("Home");
        made.user = QStringLiteral("bob");
        return made;
    }
    // The watch started on the accounts; true once its first look at every folder of the
    // connecting ones is done.
    bool watch(const QList<Account> &accounts, const QStringList &connecting)
    {
        if (!writeAccounts(accounts))
            return false;
        m_watch = std::make_unique<AccountWatch>();
        m_watch->setTimeouts(5, 25 * 60);
        m_watch->start();
        return QTest::qWaitFor([&] {
            for (const Account &account : accounts) {
                if (!connecting.contains(account.id))
                    continue;
                if (m_watch->unreadCount(account.id) < 0)
                    return false;
                for (const QString &folder : account.folders) {
                    if (!QFile::exists(imapStatePath(account.id, folder)))
                        return false;
                }
            }
            return true;
        }, kWaitMs);
    }
    bool watch(const Account &account) { return watch({account}, {account.id}); }

private slots:
    void initTestCase()
    {
        if (!haveDovecot())
            MAILWICK_SKIP_MISSING("needs dovecot-imapd and openssl");
        // Self-signed: trusted for the account by its fingerprint, as the user accepts it.
        m_certificate = makeServerCertificate(m_certificates.path(), QStringLiteral("server"), {QStringLiteral("localhost")});
        m_fingerprint = QString::fromLatin1(QSslCertificate::fromPath(m_certificate.certificate).value(0).digest(QCryptographicHash::Sha256).toHex());
        QVERIFY(!m_fingerprint.isEmpty());
        // A dialog offers Mark as Read only for a kind of origin that has a marker.
        setMarkRead(MailOrigin::Kind::Imap, [](const MailOrigin &origin, QString *) {
            g_asked = origin;
            return false;
        });
    }
    void init()
    {
        m_watch.reset();
        closeEverything();
        clearSettingsAndData();
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("600")));
        m_server = std::make_unique<TestDovecot>();
        QVERIFY(m_server->start(TestDovecot::Security::Tls, m_certificate));
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Old mail")));
    }
    void cleanup()
    {
        m_watch.reset();
        closeEverything();
        m_server.reset();
    }

    // One dialog and one copy; the message stays unseen on the server, also after the service
    // starts again; read elsewhere, its dialog closes.
    void newMailToldOnce()
    {
        QVERIFY(watch(account()));
        QCOMPARE(m_watch->unreadCount(QStringLiteral("acct1")), 1);
        QCOMPARE(subjects(), QStringList());
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Through IMAP")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Through IMAP")}, kWaitMs);
        QCOMPARE(keptCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 2, kWaitMs);
        QVERIFY(!m_server->flags(QStringLiteral("INBOX"), 2).contains(QStringLiteral("\\Seen")));

        m_watch.reset();
        QVERIFY(watch(account()));
        QTest::qWait(500);
        QCOMPARE(subjects(), QStringList{QStringLiteral("Through IMAP")});
        QCOMPARE(boxTexts(QStringLiteral("watchSummary")), QStringList());
        QCOMPARE(keptCount(), 1);
        QVERIFY(!m_server->flags(QStringLiteral("INBOX"), 2).contains(QStringLiteral("\\Seen")));

        // The dialog of the first run is not this run's: a new one is, and closes when read.
        closeEverything();
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Read elsewhere")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Read elsewhere")}, kWaitMs);
        const int kept = keptCount();
        QVERIFY(m_server->setSeen(QStringLiteral("INBOX"), 3));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList(), kWaitMs);
        // The copy goes as a dialog closed for that reason leaves it.
        QCOMPARE(keptCount(), kept - (fileOnClose(CloseReason::ReadElsewhere) == FileOnClose::Delete ? 1 : 0));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 2, kWaitMs);
    }

    // Without CloseWhenRead a dialog stays open when its message is read on the server.
    void readElsewhereKeptOpenWithoutCloseWhenRead()
    {
        QVERIFY(writeSetting(setting::CloseWhenRead, QStringLiteral("0")));
        QVERIFY(watch(account()));
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Stays open")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Stays open")}, kWaitMs);
        QVERIFY(m_server->setSeen(QStringLiteral("INBOX"), 2));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 1, kWaitMs);
        QTest::qWait(1000);
        QCOMPARE(subjects(), QStringList{QStringLiteral("Stays open")});
    }

    // "Mark as Read" sets \Seen on the server; the dialog closes as read there.
    void markRead()
    {
        QVERIFY(watch(account()));
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("To be marked")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("To be marked")}, kWaitMs);
        MailOrigin origin;
        origin.kind = MailOrigin::Kind::Imap;
        origin.account = QStringLiteral("acct1");
        origin.folder = QStringLiteral("INBOX");
        origin.uidValidity = m_server->uidValidity(QStringLiteral("INBOX"));
        origin.uid = 2;
        MailOrigin stale = origin;
        stale.uidValidity += 1;
        QVERIFY(!m_watch->markRead(stale));
        QVERIFY(m_watch->markRead(origin));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->flags(QStringLiteral("INBOX"), 2).contains(QStringLiteral("\\Seen")), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList(), kWaitMs);
        QVERIFY(!m_server->flags(QStringLiteral("INBOX"), 1).contains(QStringLiteral("\\Seen")));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 1, kWaitMs);
    }

    // Mark All as Read: every message of the watched folder seen on the server, and the
    // unread count down to nothing.
    void markAllRead()
    {
        QVERIFY(watch(account()));
        for (const char *subject : {"First", "Second"})
            QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage(subject)));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 3, kWaitMs);
        QStringList problems;
        QCOMPARE(m_watch->markAllRead(&problems), 1);
        QCOMPARE(problems, QStringList());
        for (quint32 uid = 1; uid <= 3; ++uid)
            QTRY_VERIFY_WITH_TIMEOUT(m_server->flags(QStringLiteral("INBOX"), uid).contains(QStringLiteral("\\Seen")), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 0, kWaitMs);
    }

    // The subject link's whole message: fetched without marking it seen; a stale UIDVALIDITY
    // or a message gone says why.
    void wholeMessageFetched()
    {
        QVERIFY(watch(account()));
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Long one", QByteArray(6000, 'y') + "\nlast line\n")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Long one")}, kWaitMs);
        // The copy holds the start of the body only.
        QVERIFY(!contentOf(messagesFolder() + filesIn(messagesFolder()).value(0)).contains("last line"));
        MailOrigin origin;
        origin.kind = MailOrigin::Kind::Imap;
        origin.account = QStringLiteral("acct1");
        origin.folder = QStringLiteral("INBOX");
        origin.uidValidity = m_server->uidValidity(QStringLiteral("INBOX"));
        origin.uid = 2;
        const auto fetch = [&](const MailOrigin &which) {
            std::optional<std::pair<QByteArray, QString>> got;
            m_watch->fetchMessage(which, [&](const QByteArray &text, const QString &problem) { got.emplace(text, problem); });
            if (!QTest::qWaitFor([&] { return got.has_value(); }, kWaitMs))
                got.emplace(QByteArray(), QStringLiteral("no answer"));
            return *got;
        };
        const auto whole = fetch(origin);
        QVERIFY2(whole.first.endsWith("last line\n"), qPrintable(whole.second));
        QVERIFY(!m_server->flags(QStringLiteral("INBOX"), 2).contains(QStringLiteral("\\Seen")));
        origin.uid = 9;
        QCOMPARE(fetch(origin).second, QStringLiteral("The message is no longer on the server"));
        origin.uidValidity += 1;
        QCOMPARE(fetch(origin).second, QStringLiteral("The folder was renumbered on the server"));
    }

    // A thousand at once: one summary, a thousand copies, none marked seen.
    void floodSummedUp()
    {
        QVERIFY(watch(account()));
        QList<QByteArray> flood;
        for (int i = 0; i < 1000; ++i)
            flood.append(imapTestMessage("Flood " + QByteArray::number(i)));
        QVERIFY(m_server->saveMany(QStringLiteral("INBOX"), flood));
        QTRY_COMPARE_WITH_TIMEOUT(keptCount(), 1000, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(QStringLiteral("watchSummary")).size(), 1, kWaitMs);
        QVERIFY2(boxTexts(QStringLiteral("watchSummary")).first().startsWith(QStringLiteral("1000 new messages in Work/INBOX")),
                 qPrintable(boxTexts(QStringLiteral("watchSummary")).first()));
        QVERIFY(dialogs().size() <= 5);
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 1001, kWaitMs);
    }

    // A flood right after a message took its dialog: the dialog goes into the flood's summary.
    void floodTakesInTheDialogBeforeIt()
    {
        QVERIFY(writeSetting(setting::WatchBurst, QStringLiteral("5")));
        QVERIFY(watch(account()));
        m_watch->setClock([] { return qint64(1000); }); // the flood follows within its window
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("First")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("First")}, kWaitMs);
        QList<QByteArray> flood;
        for (int i = 0; i < 20; ++i)
            flood.append(imapTestMessage("Flood " + QByteArray::number(i)));
        QVERIFY(m_server->saveMany(QStringLiteral("INBOX"), flood));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(QStringLiteral("watchSummary")).size(), 1, kWaitMs);
        QVERIFY2(boxTexts(QStringLiteral("watchSummary")).first().startsWith(QStringLiteral("21 new messages in Work/INBOX")),
                 qPrintable(boxTexts(QStringLiteral("watchSummary")).first()));
        QTRY_VERIFY(dialogs().isEmpty());
        QCOMPARE(keptCount(), 21);
    }

    // A messages folder that cannot take the copy: one box, and the message is told once the
    // folder takes it again, at the next try rather than at the server's next news.
    void keptOnceTheFolderTakesIt()
    {
        // A server that says nothing while idle, as a real one mostly does.
        m_server = std::make_unique<TestDovecot>();
        QVERIFY(m_server->start(TestDovecot::Security::Tls, m_certificate, 600));
        QVERIFY(watch(account()));
        m_watch->setKeepRetryInterval(300);
        QVERIFY(QDir(messagesFolder()).removeRecursively());
        writeTestFile(QDir::cleanPath(messagesFolder()), "not a folder"); // a file in its place
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Waiting")));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(QStringLiteral("watchKeepTrouble")).size(), 1, kWaitMs);
        QVERIFY(dialogs().isEmpty());
        // The server's notices of that message are over; nothing more comes from it.
        QTest::qWait(1500);
        QVERIFY(QFile::remove(QDir::cleanPath(messagesFolder())));
        QVERIFY(QDir().mkpath(messagesFolder()));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Waiting")}, kWaitMs);
        QCOMPARE(keptCount(), 1);
        QCOMPARE(boxTexts(QStringLiteral("watchKeepTrouble")).size(), 1);
    }

    // The server stopped and started again: mail saved meanwhile is told once the connection
    // is back. The service away: its mail summed up at the start, nothing told twice.
    void restarts()
    {
        QVERIFY(watch(account()));
        m_server->stop();
        // Delivered into its Maildir while it is down, as a delivery agent would.
        QVERIFY(m_server->saveMany(QStringLiteral("INBOX"), {imapTestMessage("While the server was down")}));
        QVERIFY(m_server->start(TestDovecot::Security::Tls, m_certificate));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("While the server was down")}, kWaitMs);
        QCOMPARE(keptCount(), 1);
        // A restart of a few seconds is not worth a warning.
        QCOMPARE(boxTexts(QStringLiteral("watchTrouble")), QStringList());

        m_watch.reset();
        closeEverything();
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Away 1")));
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Away 2")));
        QVERIFY(watch(account()));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(QStringLiteral("watchSummary")).size(), 1, kWaitMs);
        QVERIFY(boxTexts(QStringLiteral("watchSummary")).first().startsWith(QStringLiteral("2 new messages in Work/INBOX")));
        QCOMPARE(subjects(), QStringList());
        // The first dialog, closed by hand, took its copy with it.
        QCOMPARE(keptCount(), 2);
        m_watch.reset();
        closeEverything();
        QVERIFY(watch(account()));
        QTest::qWait(500);
        QCOMPARE(boxTexts(QStringLiteral("watchSummary")), QStringList());
        QCOMPARE(subjects(), QStringList());
        QCOMPARE(keptCount(), 2);
    }

    // A new UIDVALIDITY: the folder's mail is not told again; what comes after it is.
    void uidValidityChange()
    {
        QVERIFY(watch(account()));
        m_watch.reset();
        QVERIFY(m_server->renewUidValidity(QStringLiteral("INBOX")));
        QVERIFY(watch(account()));
        QTest::qWait(500);
        QCOMPARE(boxTexts(QStringLiteral("watchSummary")), QStringList());
        QCOMPARE(subjects(), QStringList());
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("After the change")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("After the change")}, kWaitMs);
        QCOMPARE(keptCount(), 1);
    }

    // A service killed after a copy was kept but before its state learnt it: the start tells
    // it in its summary, from the copy, not fetched and kept again.
    void killedAfterKeeping()
    {
        QVERIFY(watch(account()));
        m_watch.reset();
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Kept, then killed")));
        const QString name = QStringLiteral("message_1.") + messageFileExtension();
        const QString copy = writeTestFile(messagesFolder() + name, imapTestMessage("Kept, then killed"));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &status), 0);
        const QString statePath = imapStatePath(QStringLiteral("acct1"), QStringLiteral("INBOX"));
        const quint32 validity = loadImapState(statePath).uidValidity;
        QCOMPARE(loadImapState(statePath).lastUid, 1u);
        writeTestFile(watchJournalPath(statePath),
                      journalLine({imapMessageKey(validity, 2), name, quint64(status.st_dev), quint64(status.st_ino), false}));
        QVERIFY(watch(account()));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(QStringLiteral("watchSummary")).size(), 1, kWaitMs);
        QVERIFY(boxTexts(QStringLiteral("watchSummary")).first().startsWith(QStringLiteral("1 new message in Work/INBOX from Ann Lee")));
        QCOMPARE(subjects(), QStringList());
        QCOMPARE(filesIn(messagesFolder()), QStringList{name});
        QTRY_COMPARE_WITH_TIMEOUT(loadImapState(statePath).lastUid, 2u, kWaitMs);
        m_watch.reset();
        closeEverything();
        QVERIFY(watch(account()));
        QTest::qWait(500);
        QCOMPARE(boxTexts(QStringLiteral("watchSummary")), QStringList());
        QCOMPARE(keptCount(), 1);
    }

    // Folders beyond the IDLE connections are asked with STATUS at each poll; the account's
    // unread count sums its folders.
    void polledFolder()
    {
        QVERIFY(m_server->createFolder(QStringLiteral("Lists")));
        QVERIFY(m_server->save(QStringLiteral("Lists"), imapTestMessage("Old list mail")));
        Account two = account("secret", {QStringLiteral("INBOX"), QStringLiteral("Lists")});
        two.idleConnections = 1;
        QVERIFY(writeAccounts({two}));
        m_watch = std::make_unique<AccountWatch>();
        m_watch->setPollInterval(500);
        m_watch->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 2, kWaitMs);
        QVERIFY(m_server->save(QStringLiteral("Lists"), imapTestMessage("New list mail")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("New list mail")}, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 3, kWaitMs);
        QVERIFY(!m_server->flags(QStringLiteral("Lists"), 2).contains(QStringLiteral("\\Seen")));
        // Read elsewhere: the poll sees it and the dialog closes.
        QVERIFY(m_server->setSeen(QStringLiteral("Lists"), 2));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 2, kWaitMs);
    }

    void faults_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("told");
        QTest::addRow("wrong password") << QByteArray("wrong") << true << QStringLiteral("INBOX")
                                        << QStringLiteral("The server refused the user name or password");
        QTest::addRow("certificate not accepted") << QByteArray("secret") << false << QStringLiteral("INBOX")
                                                  << QStringLiteral("The server's certificate was refused: The certificate is self-signed");
        QTest::addRow("missing folder") << QByteArray("secret") << true << QStringLiteral("Nowhere")
                                        << QStringLiteral("The server has no folder \"Nowhere\"");
        QTest::addRow("server gone") << QByteArray("secret") << true << QStringLiteral("INBOX")
                                     << QStringLiteral("Could not connect to localhost port");
        QTest::addRow("no password") << QByteArray("secret; exit 3") << true << QStringLiteral("INBOX") << QStringLiteral("No password");
    }
    // Each fault told once, in one box, and not tried again until the settings change.
    void faults()
    {
        QFETCH(QByteArray, password);
        QFETCH(bool, accepted);
        QFETCH(QString, folder);
        QFETCH(QString, told);
        Account faulty = account(password, {folder});
        if (!accepted)
            faulty.acceptedCertificate.clear();
        QVERIFY(writeAccounts({faulty}));
        // A server that stays away is told after a few tries, not at the first.
        const bool serverGone = told.startsWith(QStringLiteral("Could not connect"));
        if (serverGone)
            m_server->stop();
        m_watch = std::make_unique<AccountWatch>();
        QSignalSpy troubles(m_watch.get(), &AccountWatch::troubleTold);
        m_watch->start();
        QTRY_COMPARE_WITH_TIMEOUT(troubles.size(), 1, serverGone ? 40000 : kWaitMs);
        QVERIFY2(troubles.first().at(1).toString().startsWith(told), qPrintable(troubles.first().at(1).toString()));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(QStringLiteral("watchTrouble")).size(), 1, kWaitMs);
        // No storm: well past the first pauses, nothing more.
        QTest::qWait(5000);
        QCOMPARE(troubles.size(), 1);
        QCOMPARE(boxTexts(QStringLiteral("watchTrouble")).size(), 1);
        if (serverGone)
            return;
        const QByteArray log = contentOf(m_server->root() + QStringLiteral("/dovecot.log"));
        QVERIFY2(log.count("Login: user=<ann>") + log.count("auth failed") <= 2, log.constData());
        // Another settings change: tried once more, and the same fault is not told again.
        m_watch->settingsChanged();
        QTest::qWait(2000);
        QCOMPARE(troubles.size(), 1);
        // Mended: the account works.
        QVERIFY(writeAccounts({account()}));
        m_watch->settingsChanged();
        QTRY_VERIFY_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")) >= 0, kWaitMs);
    }

    // Two accounts of two users on one server, two folders each, watched together: each new
    // message told once with its copy, its dialog naming its account and folder; one account's
    // message read elsewhere closes its dialog only.
    void twoAccounts()
    {
        QVERIFY(m_server->createFolder(QStringLiteral("Lists")));
        QVERIFY(m_server->createFolder(QStringLiteral("Family"), QStringLiteral("bob")));
        const Account work = account("secret", {QStringLiteral("INBOX"), QStringLiteral("Lists")});
        QVERIFY(watch({work, bobs()}, {QStringLiteral("acct1"), QStringLiteral("acct2")}));
        QCOMPARE(m_watch->unreadCount(QStringLiteral("acct1")), 1);
        QCOMPARE(m_watch->unreadCount(QStringLiteral("acct2")), 0);
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Work inbox")));
        QVERIFY(m_server->save(QStringLiteral("Lists"), imapTestMessage("Work lists")));
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Home inbox"), QStringLiteral("bob")));
        QVERIFY(m_server->save(QStringLiteral("Family"), imapTestMessage("Home family"), QStringLiteral("bob")));
        const QStringList four{QStringLiteral("acct1/INBOX Work inbox"), QStringLiteral("acct1/Lists Work lists"),
                               QStringLiteral("acct2/Family Home family"), QStringLiteral("acct2/INBOX Home inbox")};
        QTRY_COMPARE_WITH_TIMEOUT(dialogOrigins(), four, kWaitMs);
        QCOMPARE(keptCount(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 3, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct2")), 2, kWaitMs);
        QTest::qWait(1000);
        QCOMPARE(dialogOrigins(), four);
        QCOMPARE(boxTexts(QStringLiteral("watchSummary")), QStringList());
        QCOMPARE(keptCount(), 4);

        // Bob reads his inbox's message: its dialog closes, Ann's stay, and both still watch.
        QVERIFY(m_server->setSeen(QStringLiteral("INBOX"), 1, QStringLiteral("bob")));
        QTRY_COMPARE_WITH_TIMEOUT(dialogOrigins().size(), 3, kWaitMs);
        QVERIFY(!dialogOrigins().contains(QStringLiteral("acct2/INBOX Home inbox")));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct2")), 1, kWaitMs);
        QCOMPARE(m_watch->unreadCount(QStringLiteral("acct1")), 3);
        QVERIFY(m_server->save(QStringLiteral("Lists"), imapTestMessage("Work later")));
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Home later"), QStringLiteral("bob")));
        QTRY_COMPARE_WITH_TIMEOUT(dialogOrigins().size(), 5, kWaitMs);
        QVERIFY(dialogOrigins().contains(QStringLiteral("acct1/Lists Work later")));
        QVERIFY(dialogOrigins().contains(QStringLiteral("acct2/INBOX Home later")));
        for (const auto &[user, folder, uid] : {std::tuple{"ann", "INBOX", 2}, std::tuple{"ann", "Lists", 1}, std::tuple{"ann", "Lists", 2},
                                               std::tuple{"bob", "Family", 1}, std::tuple{"bob", "INBOX", 2}})
            QVERIFY2(!m_server->flags(QLatin1String(folder), quint32(uid), QLatin1String(user)).contains(QStringLiteral("\\Seen")),
                     qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(user), QLatin1String(folder)).arg(uid)));
    }

    void faultOnOneAccount_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("told");
        QTest::addRow("wrong password") << QByteArray("wrong") << QStringList{QStringLiteral("INBOX")}
                                        << QStringLiteral("The server refused the user name or password");
        QTest::addRow("no password") << QByteArray("x; exit 3") << QStringList{QStringLiteral("INBOX")} << QStringLiteral("No password");
        QTest::addRow("missing folder") << QByteArray("bobsecret") << QStringList{QStringLiteral("Nowhere")}
                                        << QStringLiteral("The server has no folder \"Nowhere\"");
    }
    // A fault on Bob's account is told once, for his account, and Ann's watching goes on.
    void faultOnOneAccount()
    {
        QFETCH(QByteArray, password);
        QFETCH(QStringList, folders);
        QFETCH(QString, told);
        QVERIFY(m_server->createFolder(QStringLiteral("Lists")));
        QVERIFY(writeAccounts({account("secret", {QStringLiteral("INBOX"), QStringLiteral("Lists")}), bobs(password, folders)}));
        m_watch = std::make_unique<AccountWatch>();
        m_watch->setTimeouts(5, 25 * 60);
        QSignalSpy troubles(m_watch.get(), &AccountWatch::troubleTold);
        m_watch->start();
        QTRY_COMPARE_WITH_TIMEOUT(troubles.size(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(imapStatePath(QStringLiteral("acct1"), QStringLiteral("Lists"))), kWaitMs);
        QCOMPARE(troubles.first().at(0).toString(), QStringLiteral("acct2"));
        QVERIFY2(troubles.first().at(1).toString().startsWith(told), qPrintable(troubles.first().at(1).toString()));
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 1, kWaitMs);
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Work inbox")));
        QVERIFY(m_server->save(QStringLiteral("Lists"), imapTestMessage("Work lists")));
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Home inbox"), QStringLiteral("bob")));
        QTRY_COMPARE_WITH_TIMEOUT(dialogOrigins(), (QStringList{QStringLiteral("acct1/INBOX Work inbox"), QStringLiteral("acct1/Lists Work lists")}),
                                  kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 3, kWaitMs);
        QCOMPARE(m_watch->unreadCount(QStringLiteral("acct2")), -1);
        QTest::qWait(3000);
        QCOMPARE(troubles.size(), 1);
        QCOMPARE(boxTexts(QStringLiteral("watchTrouble")).size(), 1);
        QCOMPARE(dialogOrigins().size(), 2);
        QCOMPARE(keptCount(), 2);
    }

    void keyringPassword_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("told");
        QTest::addRow("locked") << true << QStringLiteral("No password: The keyring is locked: unlock it to check Work");
        QTest::addRow("absent") << false << QStringLiteral("No password: No keyring answers on the session bus: start one "
                                                           "(gnome-keyring or another Secret Service) to check Work");
    }
    // The password in gnome-keyring: the account watches with it. The keyring locked or gone:
    // the account waits, told once, without logging in or asking again. The keyring back (its
    // daemon started again, which opens it) and the settings read again, it watches: it does
    // not look again by itself.
    void keyringPassword()
    {
        QFETCH(bool, locked);
        QFETCH(QString, told);
        if (!g_bus || !KeyringDaemon::available())
            MAILWICK_SKIP_MISSING("needs dbus-daemon, gdbus and gnome-keyring");
        KeyringDaemon keyring;
        const QString keyringFolder = temporaryRoot() + QStringLiteral("/keyring-") + QLatin1String(QTest::currentDataTag());
        QVERIFY(keyring.start(g_bus->environment, keyringFolder, QStringLiteral("login-password")));
        Account work = account();
        work.secretSource = SecretSource::Keyring;
        work.passwordCommand.clear();
        std::optional<SecretResult> stored;
        storeSecret(work, QStringLiteral("secret"), this, [&stored](const SecretResult &r) { stored = r; });
        QTRY_VERIFY_WITH_TIMEOUT(stored.has_value(), kWaitMs);
        QVERIFY2(stored->ok, qPrintable(stored->problem));
        QVERIFY(watch(work));
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Through the keyring")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Through the keyring")}, kWaitMs);
        m_watch.reset();
        closeEverything();

        const auto logins = [this] { return contentOf(m_server->root() + QStringLiteral("/dovecot.log")).count("Login: user=<ann>"); };
        const qsizetype loggedIn = logins();
        if (locked)
            QVERIFY(KeyringDaemon::lockDefault(g_bus->environment));
        else
            keyring.stop();
        m_watch = std::make_unique<AccountWatch>();
        m_watch->setTimeouts(5, 25 * 60);
        QSignalSpy troubles(m_watch.get(), &AccountWatch::troubleTold);
        m_watch->start();
        QTRY_COMPARE_WITH_TIMEOUT(troubles.size(), 1, kWaitMs);
        QCOMPARE(troubles.last().at(1).toString(), told);
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(QStringLiteral("watchTrouble")).size(), 1, kWaitMs);
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("While waiting")));
        // Asked again (the settings read again), still not there: not told again.
        m_watch->settingsChanged();
        QTest::qWait(3000);
        QCOMPARE(troubles.size(), 1);
        QCOMPARE(boxTexts(QStringLiteral("watchTrouble")).size(), 1);
        QCOMPARE(logins(), loggedIn);
        QCOMPARE(m_watch->unreadCount(QStringLiteral("acct1")), -1);
        QCOMPARE(subjects(), QStringList());

        keyring.stop();
        QVERIFY(keyring.start(g_bus->environment, keyringFolder, QStringLiteral("login-password")));
        m_watch->settingsChanged();
        QTRY_COMPARE_WITH_TIMEOUT(m_watch->unreadCount(QStringLiteral("acct1")), 3, kWaitMs);
        // What came while it waited is summed up as mail of the time away.
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(QStringLiteral("watchSummary")).size(), 1, kWaitMs);
        QVERIFY(m_server->save(QStringLiteral("INBOX"), imapTestMessage("Back again")));
        QTRY_COMPARE_WITH_TIMEOUT(subjects(), QStringList{QStringLiteral("Back again")}, kWaitMs);
        QCOMPARE(troubles.size(), 1);
        QCOMPARE(keptCount(), 2);
        QVERIFY(!m_server->flags(QStringLiteral("INBOX"), 4).contains(QStringLiteral("\\Seen")));
    }

    // After a lost connection: two seconds, doubling, never above five minutes; a connection
    // that held begins again at two seconds.
    void reconnectPauses()
    {
        ReconnectPause pause;
        QList<int> pauses;
        for (int i = 0; i < 10; ++i)
            pauses.append(pause.failed());
        QCOMPARE(pauses, (QList<int>{2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000}));
        pause.succeeded();
        QCOMPARE(pause.failed(), 2000);
    }

    // The state file: damaged ones read as never seen.
    void stateFile()
    {
        const QString path = imapStatePath(QStringLiteral("a"), QStringLiteral("INBOX"));
        QVERIFY(path != imapStatePath(QStringLiteral("a"), QStringLiteral("Work")));
        QVERIFY(saveImapState(path, {true, 7, 42}));
        const ImapFolderState read = loadImapState(path);
        QVERIFY(read.stored);
        QCOMPARE(read.uidValidity, 7u);
        QCOMPARE(read.lastUid, 42u);
        writeTestFile(path, "mailwick imap state 1\nuidvalidity 7\nlastuid 4");
        QVERIFY(!loadImapState(path).stored);
        quint32 validity = 0, uid = 0;
        QVERIFY(parseImapMessageKey(imapMessageKey(7, 42), validity, uid));
        QCOMPARE(validity, 7u);
        QCOMPARE(uid, 42u);
        QVERIFY(!parseImapMessageKey("7-42", validity, uid));
    }
};

int main(int argc, char **argv)
{
    useTemporaryFolders();
    // The keyring's bus, before anything in this process looks at a session bus.
    PrivateBus bus;
    if (PrivateBus::available() && bus.startWithoutServices(temporaryRoot() + QStringLiteral("/bus"))) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        g_bus = &bus;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsSet("DISPLAY") ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    tst_AccountWatch test;
    return exitStatus(QTest::qExec(&test, argc, argv));
}
#include "tst_accountwatch.moc"
