// The Accounts dialog of the options window, driven as a person does: the "Accounts..."
// button, an account typed into the editor, Test against a server that refuses, one whose
// certificate fails the check (then trusted) and one that answers; what the editor says read
// over the accessibility bus, the account stored without its password.
#include "AtSpi.h"
#include "ManagedDisplay.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "accounts/AccountSettings.h"
#include "settings/SettingsStore.h"

#include <QDir>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Runs xdotool on the managed display's environment. Succeeds only if it exits with 0 within 20
// seconds.
bool xdotool(const QProcessEnvironment &environment, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(20000) && tool.exitCode() == 0;
}

// The fingerprint the fake server reports. It is expected back in the third probe line and in the
// stored acceptedCertificate.
const QString kFingerprint = QStringLiteral("3f9a0c11d2e4b5a6978812ab34cd56ef0011223344556677889900aabbccddee");

} // namespace

class AccountsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Clears settings and data, so readAccounts later finds only the account this test stores.
    void init() { clearSettingsAndData(); }

    void typedTestedAndStored()
    {
        if (!ManagedDisplay::available() || !haveTool(QStringLiteral("xdotool")) || !haveTool(QStringLiteral("import")))
            MAILWICK_SKIP_MISSING("needs Xvfb, openbox, xdotool and ImageMagick");
        if (!atspiAvailable())
            MAILWICK_SKIP_MISSING("needs at-spi2-core and gir1.2-atspi-2.0");
        // The fake folder is emptied first. The child numbers its probes from 1 on each start, so
        // a leftover answer-1 would answer the first Test at once.
        const QString fake = temporaryRoot() + QStringLiteral("/fake");
        QDir(fake).removeRecursively();
        QVERIFY(QDir().mkpath(fake));
        ManagedDisplay display;
        QVERIFY(display.start());
        QProcessEnvironment environment = display.environment;
        // The child shares this test's config and data folders, so readAccounts here reads the
        // settings the child wrote.
        for (const char *name : {"XDG_CONFIG_HOME", "MAILWICK_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QLatin1String(name), qEnvironmentVariable(name));
        // Forces Qt's accessibility bridge on in the child, so its labels and buttons can be found
        // by name through AT-SPI.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("MAILWICK_FAKE_ACCOUNTS"), fake);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(ACCOUNTS_WINDOW), QStringList());
        QVERIFY(program.waitForStarted());
        const qint64 pid = program.processId();
        // Splits the sequence at blanks into separate key arguments, with 100 ms between keys.
        const auto keys = [&](const QString &sequence) {
            return xdotool(environment, QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")}
                                            + sequence.split(QLatin1Char(' ')));
        };
        const auto type = [&](const QString &text) {
            return xdotool(environment, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
        };
        const auto activeIs = [&](const QString &window) {
            return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, environment) == window;
        };
        // Screenshots are kept in /tmp for looking at after a failure; nothing checks them.
        const auto shoot = [&](const char *name) {
            runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                               QStringLiteral("/tmp/acct-%1.png").arg(QLatin1String(name))}, environment);
        };
        // True only when the text is found and belongs to a label, the role the editor's outcome
        // is read with.
        const auto shows = [&](const QString &text) {
            const QList<AccessibleNode> nodes = waitForAccessibleName(pid, text);
            const AccessibleNode *node = findAccessible(nodes, text);
            return node && node->role == QLatin1String("label");
        };
        // Writes the file the fake probe polls for. n counts the probes in the child process: 1
        // for the first Test, and so on.
        const auto answer = [&](int n, const QString &text) {
            QFile file(fake + QStringLiteral("/answer-%1").arg(n));
            return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
        };

        const QStringList options = waitForWindows(QStringLiteral("Options"), 1, pid, environment);
        QVERIFY(!options.isEmpty());
        QVERIFY(xdotool(environment, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), options.first()}));
        waitForAccessibleName(pid, QStringLiteral("Accounts..."));
        shoot("options");
        // The button is clicked at the centre of the rectangle it reports through accessibility,
        // as a pointer user would click it.
        const QRect button = accessibleRect(pid, QStringLiteral("Accounts..."));
        QVERIFY(!button.isEmpty());
        QVERIFY(xdotool(environment, {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(button.center().x()),
                                      QString::number(button.center().y()), QStringLiteral("click"), QStringLiteral("1")}));
        const QStringList accounts = waitForWindows(QStringLiteral("Accounts"), 1, pid, environment);
        QVERIFY(!accounts.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(activeIs(accounts.first()), 10000);

        // Add...: the name field has the focus; Tab goes down the form.
        QVERIFY(keys(QStringLiteral("alt+a")));
        const QStringList editor = waitForWindows(QStringLiteral("New Account"), 1, pid, environment);
        QVERIFY(!editor.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(activeIs(editor.first()), 10000);
        QVERIFY(type(QStringLiteral("Work")) && keys(QStringLiteral("Tab")));
        QVERIFY(type(QStringLiteral("imap.example.org")) && keys(QStringLiteral("Tab Tab Tab")));
        QVERIFY(type(QStringLiteral("ann")) && keys(QStringLiteral("Tab")));
        // Two Tabs reach the folders box and ctrl+a selects what is there, so the typed list
        // replaces it.
        QVERIFY(type(QStringLiteral("s3cret pass")) && keys(QStringLiteral("Tab Tab ctrl+a")));
        QVERIFY(type(QStringLiteral("INBOX, Lists/Qt")));
        QVERIFY(keys(QStringLiteral("alt+s Down"))); // STARTTLS: the port follows to 143
        shoot("editor");

        // A second press while the first test runs starts none; the window stays live.
        QVERIFY(keys(QStringLiteral("alt+t alt+t")));
        // The label "Testing..." shows that the first test is running.
        waitForAccessibleName(pid, QStringLiteral("Testing..."));
        QVERIFY(findAccessible(accessibleTree(pid), QStringLiteral("Testing...")));
        // Answering probe 1 only now proves the second alt+t started nothing: the fake would
        // otherwise be waiting for answer-2.
        QVERIFY(answer(1, QStringLiteral("fail\nThe server refused the user name or password")));
        QVERIFY(shows(QStringLiteral("The server refused the user name or password")));
        // The probe line's last field is the accepted certificate, empty so far. That leaves a
        // blank before the newline, and the password's own blank is written as typed.
        QCOMPARE(contentOf(fake + QStringLiteral("/probes")), QByteArray("probe imap.example.org 143 ann s3cret pass \n"));
        shoot("failed");

        // Answer 2 is written before Test is pressed, so the fake finds it on its first look.
        QVERIFY(answer(2, QStringLiteral("certificate\nThe certificate is not trusted\n") + kFingerprint
                              + QStringLiteral("\nThe certificate is self-signed, and untrusted")));
        QVERIFY(keys(QStringLiteral("alt+t")));
        // The editor shows the fingerprint as upper-case byte pairs joined by colons: a value
        // starting "ab12" shows as "AB:12".
        QString spaced;
        for (int i = 0; i < kFingerprint.size(); i += 2)
            spaced += (i ? QStringLiteral(":") : QString()) + kFingerprint.mid(i, 2).toUpper();
        QVERIFY(shows(QStringLiteral("The server's certificate failed the check: The certificate is self-signed, "
                                     "and untrusted. SHA-256 fingerprint: ") + spaced));
        shoot("certificate");
        // Alt+C trusts the certificate. The next Test then sends its fingerprint.
        QVERIFY(keys(QStringLiteral("alt+c")));
        QVERIFY(shows(QStringLiteral("Certificate trusted: Test again to connect with it")));

        QVERIFY(answer(3, QStringLiteral("ok\nConnected: 3 folders, INBOX has 12 messages, 2 unread")));
        QVERIFY(keys(QStringLiteral("alt+t")));
        QVERIFY(shows(QStringLiteral("Connected: 3 folders, INBOX has 12 messages, 2 unread")));
        // The third probe carries the trusted fingerprint as its last field. The whole probes file
        // is printed if the check fails.
        QVERIFY2(contentOf(fake + QStringLiteral("/probes")).endsWith("probe imap.example.org 143 ann s3cret pass "
                                                                     + kFingerprint.toUtf8() + "\n"),
                 contentOf(fake + QStringLiteral("/probes")).constData());
        shoot("succeeded");

        // OK keeps the password in the keyring and the rest in the settings file.
        QVERIFY(keys(QStringLiteral("Return")));
        const QList<AccessibleNode> listed = waitForAccessibleName(pid, QStringLiteral("Work (ann@imap.example.org)"));
        QVERIFY(findAccessible(listed, QStringLiteral("Work (ann@imap.example.org)")));
        shoot("list");
        // Exactly one keyring write: the new account's id with the typed password.
        QCOMPARE(contentOf(fake + QStringLiteral("/keyring")), QByteArray("stored Account1 s3cret pass\n"));
        const QList<Account> stored = readAccounts();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().name, QStringLiteral("Work"));
        QCOMPARE(stored.first().host, QStringLiteral("imap.example.org"));
        // Port 143 is the one STARTTLS put there, never typed.
        QCOMPARE(stored.first().port, 143);
        QCOMPARE(stored.first().security, AccountSecurity::StartTls);
        QCOMPARE(stored.first().user, QStringLiteral("ann"));
        QCOMPARE(stored.first().folders, (QStringList{QStringLiteral("INBOX"), QStringLiteral("Lists/Qt")}));
        QCOMPARE(stored.first().secretSource, SecretSource::Keyring);
        QCOMPARE(stored.first().acceptedCertificate, kFingerprint);
        // The settings file holds the account but not the password.
        QVERIFY(!contentOf(settingsFilePath()).contains("s3cret"));
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }
};

MAILWICK_TEST_PLAIN_MAIN(AccountsDialogTest)
#include "tst_accountsdialog.moc"
