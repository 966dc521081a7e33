// One IMAP session against a real dovecot: the certificate check, the login, a folder read
// without marking anything, IDLE, and the faults each with its own message.

#include "TestDovecot.h"
#include "TestEnvironment.h"
#include "accounts/AccountProbe.h"
#include "accounts/ImapSession.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Points at the test server's port as user "ann", on the loopback address unless a host is given.
Account account(const TestDovecot &server, AccountSecurity security, const QString &host = QStringLiteral("127.0.0.1"))
{
    Account made;
    made.id = QStringLiteral("a1");
    made.name = QStringLiteral("Test");
    made.host = host;
    made.port = server.port();
    made.security = security;
    made.user = QStringLiteral("ann");
    return made;
}

} // namespace

class tst_ImapSession : public QObject {
    Q_OBJECT
    QTemporaryDir m_certificates;
    // Made once and used to sign most of the server certificates.
    TestCertificate m_authority;

private slots:
    void initTestCase()
    {
        if (!haveDovecot())
            MAILWICK_SKIP_MISSING("needs dovecot-imapd and openssl");
        // The test's own authority is trusted by this process alone: added to the default
        // configuration's authorities, which QSslCertificate::verify checks against.
        m_authority = makeAuthority(m_certificates.path(), QStringLiteral("Test Authority"));
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        // Appends the authority to those already trusted by default, so a server certificate it
        // signed passes.
        trusted.setCaCertificates(trusted.caCertificates() + QSslCertificate::fromPath(m_authority.certificate));
        QSslConfiguration::setDefaultConfiguration(trusted);
    }

    void plainOnlyToLoopback()
    {
        Account remote;
        remote.host = QStringLiteral("imap.example.org");
        remote.port = 143;
        remote.security = AccountSecurity::Plain;
        ImapSession session;
        // A plain connection to a host that is not loopback fails as Refused, and the message
        // names the host.
        QVERIFY(!session.open(remote, QStringLiteral("secret")));
        QCOMPARE(session.error().fault, ImapFault::Refused);
        QVERIFY(session.error().message.contains(QStringLiteral("imap.example.org")));
        // All of 127.x counts as loopback, as do "::1" and "localhost" in any case, but not a name
        // that merely starts with "localhost".
        QVERIFY(isLoopbackHost(QStringLiteral("127.0.0.2")));
        QVERIFY(isLoopbackHost(QStringLiteral("::1")));
        QVERIFY(isLoopbackHost(QStringLiteral("LOCALHOST")));
        QVERIFY(!isLoopbackHost(QStringLiteral("localhost.example.org")));
        QVERIFY(!isLoopbackHost(QStringLiteral("10.0.0.1")));
    }

    void certificates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("problem");
        QTest::addRow("signed by a trusted authority") << QStringLiteral("trusted") << QStringLiteral("localhost") << true << QString();
        QTest::addRow("self-signed") << QStringLiteral("self") << QStringLiteral("localhost") << false << QStringLiteral("self-signed");
        QTest::addRow("for another host") << QStringLiteral("other") << QStringLiteral("localhost") << false << QStringLiteral("host name");
        QTest::addRow("expired") << QStringLiteral("expired") << QStringLiteral("localhost") << false << QStringLiteral("expired");
        QTest::addRow("STARTTLS, self-signed") << QStringLiteral("starttls") << QStringLiteral("localhost") << false << QStringLiteral("self-signed");
    }
    // A certificate that fails is refused with its reason and fingerprint, and taken once the
    // account holds that fingerprint; another fingerprint does not open it.
    void certificates()
    {
        QFETCH(QString, kind);
        QFETCH(QString, host);
        QFETCH(bool, passes);
        QFETCH(QString, problem);
        const QString folder = m_certificates.path();
        TestCertificate certificate;
        // "trusted" and "other" are signed by the authority, for localhost and another name;
        // "expired" is signed too. "self" and "starttls" are self-signed.
        if (kind == QStringLiteral("trusted"))
            certificate = makeServerCertificate(folder, kind, {QStringLiteral("localhost")}, &m_authority);
        else if (kind == QStringLiteral("other"))
            certificate = makeServerCertificate(folder, kind, {QStringLiteral("mail.example.org")}, &m_authority);
        else if (kind == QStringLiteral("expired"))
            certificate = makeServerCertificate(folder, kind, {QStringLiteral("localhost")}, &m_authority, -1);
        else
            certificate = makeServerCertificate(folder, kind, {QStringLiteral("localhost")});
        TestDovecot server;
        const bool startTls = kind == QStringLiteral("starttls");
        QVERIFY(server.start(startTls ? TestDovecot::Security::StartTls : TestDovecot::Security::Tls, certificate));
        Account user = account(server, startTls ? AccountSecurity::StartTls : AccountSecurity::Tls, host);
        ImapSession session(10);
        // open succeeds only for the trusted certificate; every other kind fails at the
        // certificate check.
        QCOMPARE(session.open(user, QStringLiteral("secret")), passes);
        if (passes)
            return;
        QCOMPARE(session.error().fault, ImapFault::Certificate);
        QVERIFY2(session.error().message.contains(problem, Qt::CaseInsensitive), qPrintable(session.error().message));
        const QString fingerprint = session.error().fingerprint;
        // The fingerprint has 64 characters and is quoted in the message.
        QCOMPARE(fingerprint.size(), 64);
        QVERIFY(session.error().message.contains(fingerprint));
        // probeAccount reports the same fingerprint and reason, with its own general message.
        const ProbeResult probe = probeAccount(user, QStringLiteral("secret"));
        QCOMPARE(probe.certificateFingerprint, fingerprint);
        QVERIFY2(probe.certificateProblem.contains(problem, Qt::CaseInsensitive), qPrintable(probe.certificateProblem));
        QCOMPARE(probe.message, QStringLiteral("The server's certificate was refused"));

        // Changes the first character to a different one (a '0' becomes '1', anything else becomes
        // '0'), so the fingerprint differs by one character and still fails.
        user.acceptedCertificate = QString(fingerprint).replace(0, 1, fingerprint[0] == QLatin1Char('0') ? QStringLiteral("1") : QStringLiteral("0"));
        QVERIFY(!session.open(user, QStringLiteral("secret")));
        // The right fingerprint, in upper case, opens the session, and the folder can then be
        // read.
        user.acceptedCertificate = fingerprint.toUpper();
        QVERIFY2(session.open(user, QStringLiteral("secret")), qPrintable(session.error().message));
        QVERIFY(session.examine(QStringLiteral("INBOX")));
    }

    // The login refused, a folder missing, each with its own fault and message.
    void faults()
    {
        TestDovecot server;
        QVERIFY(server.start(TestDovecot::Security::Plain));
        Account user = account(server, AccountSecurity::Plain);
        ImapSession session(10);
        // A wrong password fails as Login, with its own message.
        QVERIFY(!session.open(user, QStringLiteral("wrong")));
        QCOMPARE(session.error().fault, ImapFault::Login);
        QVERIFY(session.error().message.startsWith(QStringLiteral("The server refused the user name or password")));
        // The same session object is opened again after a failure.
        QVERIFY(session.open(user, QStringLiteral("secret")));
        QVERIFY(!session.examine(QStringLiteral("Nowhere")));
        QCOMPARE(session.error().fault, ImapFault::Folder);
        QVERIFY(session.error().message.contains(QStringLiteral("\"Nowhere\"")));
        QVERIFY(session.open(user, QStringLiteral("secret")));
        QVERIFY(!session.status(QStringLiteral("Nowhere")));
        QCOMPARE(session.error().fault, ImapFault::Folder);

        // With one folder present and one missing, the probe fails and lists only the missing
        // folder, yet still reports INBOX's counts.
        user.folders = {QStringLiteral("INBOX"), QStringLiteral("Nowhere")};
        const ProbeResult probe = probeAccount(user, QStringLiteral("secret"));
        QVERIFY(!probe.ok);
        QCOMPARE(probe.missing, QStringList{QStringLiteral("Nowhere")});
        QVERIFY2(probe.message.contains(QStringLiteral("INBOX has 0 messages, 0 unread")), qPrintable(probe.message));

        // With the server stopped, open fails as Connection.
        server.stop();
        QVERIFY(!session.open(user, QStringLiteral("secret")));
        QCOMPARE(session.error().fault, ImapFault::Connection);
    }

    // New mail read by UID without marking it seen; the whole message too; then marked seen
    // by the one call that may.
    void readsWithoutMarking()
    {
        TestDovecot server;
        QVERIFY(server.start(TestDovecot::Security::Plain));
        // A new mailbox gives these two messages UIDs 1 and 2, so the next UID is 3.
        QVERIFY(server.save(QStringLiteral("INBOX"), imapTestMessage("First")));
        QByteArray long_(5000, 'x');
        QVERIFY(server.save(QStringLiteral("INBOX"), imapTestMessage("Second", long_ + "\nend\n")));
        ImapSession session(10);
        QVERIFY(session.open(account(server, AccountSecurity::Plain), QStringLiteral("secret")));
        const auto status = session.examine(QStringLiteral("INBOX"));
        QVERIFY(status);
        QVERIFY(status->uidValidity != 0);
        QCOMPARE(status->uidNext, 3u);
        QCOMPARE(session.unseenCount(), std::optional<quint32>(2));
        // The argument is the first UID wanted: from 2 only the second message comes back, and
        // from 3 nothing does.
        const auto fetched = session.fetchNew(2);
        QVERIFY(fetched);
        QCOMPARE(fetched->size(), 1);
        QCOMPARE(fetched->first().uid, 2u);
        QVERIFY(fetched->first().text.contains("\nSubject: Second\n"));
        // Line ends come back as "\n" alone.
        QVERIFY(!fetched->first().text.contains('\r'));
        // The 5000-byte body comes back cut short; fetchWhole gives all of it, down to "end\n".
        QVERIFY(fetched->first().text.size() < 2600);
        // Above the last UID: "3:*" names the last message, which is not new.
        QCOMPARE(session.fetchNew(3)->size(), 0);
        const auto whole = session.fetchWhole(2);
        QVERIFY(whole && whole->text.endsWith("end\n"));
        // Neither read set \Seen on the server.
        QVERIFY(!server.flags(QStringLiteral("INBOX"), 2).contains(QStringLiteral("\\Seen")));
        QVERIFY(!server.flags(QStringLiteral("INBOX"), 1).contains(QStringLiteral("\\Seen")));

        QVERIFY(session.markSeen(QStringLiteral("INBOX"), 1));
        QVERIFY(server.flags(QStringLiteral("INBOX"), 1).contains(QStringLiteral("\\Seen")));
        QVERIFY(server.expunge(QStringLiteral("INBOX"), 2));
        // Message 1 is now seen and message 2 is expunged, so neither is unseen.
        QCOMPARE(session.unseenOf({1, 2}), std::optional<QList<quint32>>(QList<quint32>{}));
        QVERIFY(server.save(QStringLiteral("INBOX"), imapTestMessage("Third")));
        // The new message gets UID 3 and is the only unseen one.
        QCOMPARE(session.unseenOf({1, 3}), std::optional<QList<quint32>>(QList<quint32>{3}));
    }

    // IDLE ends when mail arrives, when the wake-up pipe is written, and at its time limit.
    void idle()
    {
        TestDovecot server;
        // No "still here" within the test: only mail or the pipe ends an IDLE early.
        QVERIFY(server.start(TestDovecot::Security::Plain, {}, 120));
        ImapSession session(10);
        QVERIFY(session.open(account(server, AccountSecurity::Plain), QStringLiteral("secret")));
        QVERIFY(session.examine(QStringLiteral("INBOX")));
        // idle waits on the read end; a byte written to the other end wakes it.
        int wake[2];
        QCOMPARE(::pipe(wake), 0);
        // With no mail and nothing on the pipe, idle reaches its limit and returns Renew.
        QCOMPARE(session.idle(wake[0], 1), ImapSession::IdleEnd::Renew);
        std::thread deliver([&] {
            ::usleep(300000);
            server.save(QStringLiteral("INBOX"), imapTestMessage("While idle"));
        });
        QCOMPARE(session.idle(wake[0], 20), ImapSession::IdleEnd::Activity);
        deliver.join();
        // The mailbox was empty, so the message delivered while idle has UID 1.
        QCOMPARE(session.fetchNew(1)->size(), 1);
        QCOMPARE(::write(wake[1], "x", 1), 1);
        QCOMPARE(session.idle(wake[0], 20), ImapSession::IdleEnd::Woken);
        ::close(wake[0]);
        ::close(wake[1]);
        // Still usable after each IDLE.
        QVERIFY(session.status(QStringLiteral("INBOX")));
    }

    // Interrupted from another thread (the watch stopping) in IDLE: the DONE written to the
    // shut connection fails in the session, it does not end the process with SIGPIPE; the
    // session is closed, and further calls fail without touching it.
    void interruptedInIdle()
    {
        TestDovecot server;
        QVERIFY(server.start(TestDovecot::Security::Plain, {}, 120));
        // In a child of its own, with the signal's default action as a service has it.
        const Account user = account(server, AccountSecurity::Plain);
        // The child process runs the session, so a SIGPIPE can end only the child.
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(SIGPIPE, SIG_DFL);
            ImapSession session(10);
            if (!session.open(user, QStringLiteral("secret")) || !session.examine(QStringLiteral("INBOX")))
                ::_exit(2);
            ImapSession::IdleEnd end = ImapSession::IdleEnd::Renew;
            // -1 gives idle no wake pipe, so only the interrupt can end it early.
            std::thread idler([&] { end = session.idle(-1, 20); });
            ::usleep(300000);
            session.interrupt();
            idler.join();
            // The idle failed as Connection, the session reports closed, and later status, examine
            // and idle calls all fail.
            const bool sound = end == ImapSession::IdleEnd::Failed && session.error().fault == ImapFault::Connection
                               && !session.isOpen() && !session.status(QStringLiteral("INBOX"))
                               && !session.examine(QStringLiteral("INBOX")) && session.idle(-1, 1) == ImapSession::IdleEnd::Failed;
            ::_exit(sound ? 0 : 3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A child ended by a signal, such as SIGPIPE, fails here with the signal's number.
        QVERIFY2(!WIFSIGNALED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

MAILWICK_TEST_MAIN(tst_ImapSession)
#include "tst_imapsession.moc"
