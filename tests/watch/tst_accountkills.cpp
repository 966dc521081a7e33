// The resident service (mailwick -Schedule) with a mail account on a real dovecot, killed again
// and again (SIGKILL, and SIGTERM as at a logout) while mail lands in the account's INBOX, and
// started again: in the end each delivered message is kept once, told once (a dialog, or
// counted by one summary) and left unseen on the server.

#include "KeptCopies.h"
#include "TestDovecot.h"
#include "TestEnvironment.h"
#include "accounts/AccountSettings.h"
#include "records/Folders.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "watch/ImapFolderState.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

using namespace mailwick;
using namespace mailwick::test;

namespace {

constexpr int kWaitMs = 30000; // a loaded machine, a sanitizer build


} // namespace

class tst_AccountKills : public QObject {
    Q_OBJECT
    QTemporaryDir m_certificates;
    TestCertificate m_certificate;
    TestDovecot m_server;
    QProcess m_service;
    QByteArray m_log; // what every run of the service said

    void startService()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("mailwick.accounts.info=true"));
        m_service.setProcessEnvironment(environment);
        m_service.setProcessChannelMode(QProcess::MergedChannels);
        m_service.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Schedule")});
        QVERIFY(m_service.waitForStarted());
    }
    // SIGKILL, or SIGTERM as a logout sends it.
    void stopService(bool kill)
    {
        if (kill)
            m_service.kill();
        else
            m_service.terminate();
        if (!m_service.waitForFinished(20000)) {
            m_service.kill();
            m_service.waitForFinished();
        }
        m_log += m_service.readAll();
    }
    // The tellings the service logged: each dialog's "told 1", each summary's count.
    int toldCount()
    {
        static const QRegularExpression told(QStringLiteral("mailwick.accounts: told (\\d+) "));
        const QString log = QString::fromUtf8(m_log + m_service.peek(m_service.bytesAvailable()));
        int sum = 0;
        for (auto it = told.globalMatch(log); it.hasNext();)
            sum += it.next().captured(1).toInt();
        return sum;
    }

private slots:
    void initTestCase()
    {
        if (!haveDovecot())
            MAILWICK_SKIP_MISSING("needs dovecot-imapd and openssl");
        m_certificate = makeServerCertificate(m_certificates.path(), QStringLiteral("server"), {QStringLiteral("localhost")});
        QVERIFY(m_server.start(TestDovecot::Security::Tls, m_certificate));
        Account account;
        account.id = QStringLiteral("acct1");
        account.name = QStringLiteral("Work");
        account.host = QStringLiteral("localhost");
        account.port = m_server.port();
        account.user = QStringLiteral("ann");
        account.secretSource = SecretSource::Command;
        account.passwordCommand = QStringLiteral("echo secret");
        // Self-signed: trusted for the account by its fingerprint, as the user accepts it.
        account.acceptedCertificate = QString::fromLatin1(
            QSslCertificate::fromPath(m_certificate.certificate).value(0).digest(QCryptographicHash::Sha256).toHex());
        QVERIFY(writeAccounts({account}));
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("600")));
    }
    void cleanup()
    {
        if (m_service.state() != QProcess::NotRunning)
            stopService(true);
    }

    void killedAgainAndAgain()
    {
        startService();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(imapStatePath(QStringLiteral("acct1"), QStringLiteral("INBOX"))), kWaitMs);
        int delivered = 0;
        const auto wave = [&](int wave, bool many) {
            QList<QByteArray> messages;
            for (int i = 0; i < 8; ++i)
                messages.append(imapTestMessage("Wave " + QByteArray::number(wave) + " message " + QByteArray::number(i)));
            // Into the Maildir as a delivery agent writes it, or through dovecot one by one.
            if (many) {
                QVERIFY(m_server.saveMany(QStringLiteral("INBOX"), messages));
            } else {
                for (const QByteArray &message : std::as_const(messages))
                    QVERIFY(m_server.save(QStringLiteral("INBOX"), message));
            }
            delivered += int(messages.size());
        };
        for (int w = 1; w <= 16; ++w) {
            wave(w, w % 2 == 1);
            if (w % 4 == 0)
                continue;
            // At a random moment, or at once while the wave is being kept and told.
            if (w % 4 != 2)
                QTest::qWait(int(QRandomGenerator::global()->bounded(1500)));
            stopService(w % 4 != 3);
            startService();
        }
        QTRY_VERIFY_WITH_TIMEOUT(keptCount() >= delivered && toldCount() >= delivered, kWaitMs);
        QTest::qWait(1000);
        stopService(false);
        // Anything left is told at this start.
        startService();
        QTest::qWait(3000);
        stopService(false);
        const QString said = QString::fromUtf8(m_log);
        QCOMPARE(keptCount(), delivered);
        QVERIFY2(toldCount() == delivered, qPrintable(QStringLiteral("told %1 times for %2 messages:\n%3").arg(toldCount()).arg(delivered).arg(said)));
        const QStringList subjects = keptSubjects();
        QCOMPARE(QSet<QString>(subjects.begin(), subjects.end()).size(), delivered);
        QByteArray seen;
        QVERIFY(m_server.doveadm({QStringLiteral("search"), QStringLiteral("-u"), QStringLiteral("ann"), QStringLiteral("mailbox"),
                                  QStringLiteral("INBOX"), QStringLiteral("SEEN")}, {}, &seen));
        QVERIFY2(seen.trimmed().isEmpty(), seen.constData());
    }
};

MAILWICK_TEST_MAIN(tst_AccountKills)
#include "tst_accountkills.moc"
