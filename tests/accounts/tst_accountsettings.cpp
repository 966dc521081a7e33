// Accounts through the settings file: every field back as written, ids that cannot name a
// key refused, damaged values read as their defaults.
#include "TestEnvironment.h"
#include "accounts/AccountSettings.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace mailwick;

// Lets QTest hold an Account in a data column.
Q_DECLARE_METATYPE(mailwick::Account)

namespace {

// Every field set, with commas, quotes, an equals sign, non-ASCII text and shell characters, to
// test how the settings file quotes them.
Account full()
{
    Account a;
    a.id = QStringLiteral("Account7");
    a.name = QStringLiteral("Work, \"main\" = mail");
    a.host = QStringLiteral("imap.example.org");
    // A port other than the default for its security.
    a.port = 1993;
    a.security = AccountSecurity::StartTls;
    a.user = QStringLiteral("ann@example.org");
    a.folders = {QStringLiteral("INBOX"), QStringLiteral("Lists/Qt, dev"), QStringLiteral("Ärger \"quoted\"")};
    // Zero IDLE connections is kept as written; only a negative count reads as the default.
    a.idleConnections = 0;
    a.pollMinutes = 30;
    a.secretSource = SecretSource::Command;
    a.passwordCommand = QStringLiteral("pass show mail/work | head -n 1; echo \"a,b\"");
    a.acceptedCertificate = QStringLiteral("ab12cd");
    return a;
}

// Flattens every field into one string joined by " / ", so a mismatch shows which field differs. A
// default account reads "A / Mail / h / 993 / 0 / u / INBOX / 5 / 5 / 0 /  / ".
QString describe(const Account &a)
{
    return QStringList{a.id, a.name, a.host, QString::number(a.port), QString::number(int(a.security)), a.user,
                       a.folders.join(QLatin1Char('|')), QString::number(a.idleConnections),
                       QString::number(a.pollMinutes), QString::number(int(a.secretSource)), a.passwordCommand,
                       a.acceptedCertificate}
        .join(QStringLiteral(" / "));
}

// Overwrites the settings file with raw text, creating its folder first, for files written by
// hand.
void writeFile(const QByteArray &text)
{
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    QFile file(settingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

class AccountSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Each case starts with no settings and no data.
    void init() { test::clearSettingsAndData(); }

    void roundTrip_data()
    {
        QTest::addColumn<Account>("account");
        QTest::addRow("every field set") << full();
        Account plain;
        // Letters, digits, underscore and hyphen make an acceptable id.
        plain.id = QStringLiteral("a_b-9");
        plain.name = QStringLiteral("Home");
        plain.host = QStringLiteral("127.0.0.1");
        plain.port = 143;
        plain.security = AccountSecurity::Plain;
        plain.user = QStringLiteral("bob");
        plain.acceptedCertificate = QString();
        QTest::addRow("plain, keyring, one folder") << plain;
        Account tls = full();
        tls.security = AccountSecurity::Tls;
        tls.folders = {QStringLiteral("INBOX")};
        tls.secretSource = SecretSource::Keyring;
        tls.passwordCommand.clear();
        QTest::addRow("TLS, keyring") << tls;
    }
    void roundTrip()
    {
        QFETCH(Account, account);
        // A second account is written too, so the test checks both the order and that fields do
        // not leak from one account to the other.
        Account second = full();
        second.id = QStringLiteral("Second");
        QVERIFY(writeAccounts({account, second}));
        const QList<Account> read = readAccounts();
        QCOMPARE(read.size(), 2);
        QCOMPARE(describe(read.at(0)), describe(account));
        QCOMPARE(describe(read.at(1)), describe(second));
    }

    void oddIdsRefused_data()
    {
        QTest::addColumn<QString>("id");
        // Each of these ids is refused; the 65-character one as too long.
        QTest::addRow("empty") << "";
        QTest::addRow("a key separator") << "a\\b";
        QTest::addRow("a slash") << "a/b";
        QTest::addRow("a blank") << "a b";
        QTest::addRow("not ASCII") << "Konto\u00e4";
        QTest::addRow("too long") << QString(65, QLatin1Char('a'));
    }
    void oddIdsRefused()
    {
        QFETCH(QString, id);
        Account good = full();
        QVERIFY(writeAccounts({good}));
        Account odd = full();
        odd.id = id;
        // One bad id refuses the whole write; the file keeps the earlier one.
        QVERIFY(!writeAccounts({good, odd}));
        QCOMPARE(readAccounts().size(), 1); // the earlier write stands
        // Written by hand: skipped on reading, as is a repeated id.
        writeFile("[General]\nAccounts=\"" + id.toUtf8() + "\", Account7, Account7\n\n[Accounts]\n"
                  "Account7\\Host=imap.example.org\n");
        // On reading, the bad id and the repeat of Account7 are both skipped, leaving one account.
        const QList<Account> read = readAccounts();
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().id, QStringLiteral("Account7"));
    }

    // A value the user damaged in the file reads as its default, the others as they stand.
    void damagedValues_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        // %1 is the port and %2 the security as a number; the other fields keep their defaults.
        const QString base = QStringLiteral("A / Mail / h / %1 / %2 / u / INBOX / 5 / 5 / 0 /  / ");
        QTest::addRow("port not a number") << QByteArray("Port=99x") << base.arg(993).arg(0);
        QTest::addRow("port out of range") << QByteArray("Port=70000") << base.arg(993).arg(0);
        // Port 0 reads as the default port for its security: 143 with STARTTLS, which reads as 1.
        QTest::addRow("port zero, STARTTLS") << QByteArray("Port=0\nSecurity=STARTTLS") << base.arg(143).arg(1);
        QTest::addRow("unknown security is TLS") << QByteArray("Security=SSLv2") << base.arg(993).arg(0);
        // "plain" in lower case is still recognized: 143 and 2.
        QTest::addRow("security in lower case") << QByteArray("Security=plain") << base.arg(143).arg(2);
        QTest::addRow("negative IDLE connections") << QByteArray("IdleConnections=-1") << base.arg(993).arg(0);
        QTest::addRow("zero poll minutes") << QByteArray("PollMinutes=0") << base.arg(993).arg(0);
        QTest::addRow("unknown secret is the keyring") << QByteArray("Secret=File") << base.arg(993).arg(0);
        QTest::addRow("no folders is INBOX") << QByteArray("Folders=") << base.arg(993).arg(0);
    }
    void damagedValues()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        QByteArray values;
        // Each value is put under account A's group; a row holding two lines, such as
        // "Port=0\nSecurity=STARTTLS", yields A\Port=0 and A\Security=STARTTLS.
        for (const QByteArray &value : QByteArray("Name=Mail\nHost=h\nUser=u\n" + line).split('\n'))
            values += "A\\" + value + '\n';
        writeFile("[General]\nAccounts=A\n\n[Accounts]\n" + values);
        const QList<Account> read = readAccounts();
        QCOMPARE(read.size(), 1);
        QCOMPARE(describe(read.first()), expected);
    }

    // A removed account leaves nothing of its own in the file.
    void removedAccountLeavesNoValues()
    {
        Account gone = full();
        gone.id = QStringLiteral("Gone");
        gone.passwordCommand = QStringLiteral("secret-tool lookup gone 1");
        QVERIFY(writeAccounts({full(), gone}));
        // Writing the list without Gone drops all of Gone's keys, including its password command.
        QVERIFY(writeAccounts({full()}));
        QCOMPARE(readAccounts().size(), 1);
        QVERIFY(!test::contentOf(settingsFilePath()).contains("secret-tool lookup gone"));
    }
};

MAILWICK_TEST_CORE_MAIN(AccountSettingsTest)
#include "tst_accountsettings.moc"
