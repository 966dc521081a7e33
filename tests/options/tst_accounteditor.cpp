// The account editor's own rules, without a server or a keyring: what OK takes and what it
// refuses (plain text only to this computer), the port that follows the security until one is
// typed, the stored password left alone, one test at a time, a window closed mid-test.
#include "TestEnvironment.h"
#include "options/AccountEditF.h"
#include "options/AccountsF.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QThreadPool>
#include <QCheckBox>

#include <atomic>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Shared record of what the fake keyring seams saw. The seams are captureless lambdas, so this
// state lives behind fakes(). stored gets one "id password" entry per storeSecret call, and
// fetched counts fetchSecret calls. storeAnswer is what storeSecret hands back: success unless a
// test sets a refusal first.
struct Fakes {
    QStringList stored; // "id password"
    int fetched = 0;
    SecretResult storeAnswer{true, {}, {}};
};

// A function-local static is how the captureless seam lambdas reach the record. init() assigns a
// fresh Fakes before each test, so counts and stored entries never carry over from one test to the
// next.
Fakes &fakes()
{
    static Fakes f;
    return f;
}

// Answers through a queued call rather than calling done directly. The result arrives on a later
// pass of the context's event loop, after the seam call has returned, which is why the tests wait
// with QTRY_ or processEvents before checking what the editor did with it.
void immediately(QObject *context, SecretDone done, SecretResult result)
{
    QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
}

// An account as if already saved, with an id and a name. Its port 1993 is neither 993 nor 143, so
// a kept port can be told from one that followed the security. It carries no password, so Test and
// OK must go to the keyring for it.
Account existing()
{
    Account a;
    a.id = QStringLiteral("Account3");
    a.name = QStringLiteral("Work");
    a.host = QStringLiteral("imap.example.org");
    a.port = 1993;
    a.user = QStringLiteral("ann");
    return a;
}

// Selects by the item's data, the enum's int, not by row. A reordered combo still picks the right
// security. If no item holds that data, findData gives -1 and the selection is cleared.
void choose(AccountEditF &editor, AccountSecurity security)
{
    auto *combo = child<QComboBox>(&editor, "securityC");
    combo->setCurrentIndex(combo->findData(int(security)));
}

QString outcome(AccountEditF &editor)
{
    return child<QLabel>(&editor, "outcomeL")->text();
}

} // namespace

class AccountEditorTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test: resets the record and installs the keyring seams. The probe seam is
    // not set here, so each test that presses Test installs its own.
    void init()
    {
        fakes() = Fakes();
        AccountsSeams &seams = accountsSeams();
        seams.storeSecret = [](const Account &a, const QString &password, QObject *context, SecretDone done) {
            fakes().stored << a.id + QLatin1Char(' ') + password;
            immediately(context, done, fakes().storeAnswer);
        };
        seams.fetchSecret = [](const Account &, QObject *context, SecretDone done) {
            ++fakes().fetched;
            // The fetch always refuses as a locked keyring. Any test that reaches the keyring
            // therefore shows this message instead of connecting.
            immediately(context, done, {false, {}, QStringLiteral("The keyring is locked: unlock it to check Work")});
        };
        seams.forgetSecret = [](const Account &, QObject *context, SecretDone done) {
            immediately(context, done, {true, {}, {}});
        };
    }

    // A new account filled in and OK pressed: refused with its reason, or taken.
    void okTakesOrRefuses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("folders");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal"); // empty: taken
        QTest::addColumn<QStringList>("watched");
        // The security goes through the table as an int because the column is int. It is cast back
        // to AccountSecurity when fetched.
        const int tls = int(AccountSecurity::Tls), plain = int(AccountSecurity::Plain);
        // Refusal text with the host as %1, so each remote-host row expects its own host named in
        // it.
        const QString plainRefused = QStringLiteral("Plain text would send the password unencrypted: it is only "
                                                    "allowed to this computer (localhost, 127.0.0.1, ::1). Choose "
                                                    "TLS or STARTTLS for %1");
        QTest::addRow("TLS") << "imap.example.org" << tls << "" << "INBOX" << "pw" << "" << QStringList{"INBOX"};
        QTest::addRow("plain text to a remote host") << "imap.example.org" << plain << "" << "INBOX" << "pw"
                                                     << plainRefused.arg("imap.example.org") << QStringList{};
        // A host that only starts with "localhost" is refused: the local-host check must match the
        // whole name, not a prefix.
        QTest::addRow("plain text to a name that starts as localhost")
            << "localhost.example.org" << plain << "" << "INBOX" << "pw" << plainRefused.arg("localhost.example.org")
            << QStringList{};
        QTest::addRow("plain text to 127.0.0.1") << "127.0.0.1" << plain << "" << "INBOX" << "pw" << "" << QStringList{"INBOX"};
        QTest::addRow("plain text to ::1") << "::1" << plain << "" << "INBOX" << "pw" << "" << QStringList{"INBOX"};
        // Mixed case is still this computer, so the host name comparison ignores case.
        QTest::addRow("plain text to localhost") << "LocalHost" << plain << "" << "INBOX" << "pw" << "" << QStringList{"INBOX"};
        QTest::addRow("no host") << "" << tls << "" << "INBOX" << "pw"
                                 << "Enter the server's host name, as imap.example.org" << QStringList{};
        QTest::addRow("port 0") << "imap.example.org" << tls << "0" << "INBOX" << "pw"
                                << "The port is a number from 1 to 65535" << QStringList{};
        QTest::addRow("port above 65535") << "imap.example.org" << tls << "70000" << "INBOX" << "pw"
                                          << "The port is a number from 1 to 65535" << QStringList{};
        // Blanks and commas only: every piece trims to empty and is dropped, leaving no folder.
        QTest::addRow("no folder") << "imap.example.org" << tls << "" << " , ," << "pw"
                                   << "Name at least one folder to watch, as INBOX" << QStringList{};
        // Commas split, blanks are trimmed, empty pieces are dropped, and a repeated name is kept
        // once at its first place: "INBOX, Lists ,,INBOX" gives INBOX, Lists.
        QTest::addRow("folders by commas, twice named once") << "imap.example.org" << tls << "" << "INBOX, Lists ,,INBOX"
                                                             << "pw" << "" << QStringList{"INBOX", "Lists"};
        // With line breaks present, lines split instead of commas, so "Lists/Qt, dev" stays one
        // folder and the empty line is dropped.
        QTest::addRow("folders by lines keep their commas") << "imap.example.org" << tls << "" << "Lists/Qt, dev\n\nINBOX"
                                                            << "pw" << "" << QStringList{"Lists/Qt, dev", "INBOX"};
        QTest::addRow("a new account without its password") << "imap.example.org" << tls << "" << "INBOX" << ""
                                                            << "Type the password, or use a password command" << QStringList{};
    }
    void okTakesOrRefuses()
    {
        QFETCH(QString, host);
        QFETCH(int, security);
        QFETCH(QString, port);
        QFETCH(QString, folders);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        QFETCH(QStringList, watched);
        // The id Account1 is what the expected keyring entry "Account1 pw" starts with.
        Account blank;
        blank.id = QStringLiteral("Account1");
        AccountEditF editor(blank, true);
        child<QLineEdit>(&editor, "hostT")->setText(host);
        child<QLineEdit>(&editor, "userT")->setText(QStringLiteral("ann"));
        child<QLineEdit>(&editor, "passwordT")->setText(password);
        choose(editor, AccountSecurity(security));
        // An empty port cell leaves the port the chosen security put there.
        if (!port.isEmpty())
            child<QLineEdit>(&editor, "portT")->setText(port);
        child<QPlainTextEdit>(&editor, "foldersT")->setPlainText(folders);
        editor.accept();
        // A refusal is shown as soon as accept() returns. processEvents then lets any queued
        // keyring answer run, and the dialog must still be rejected with nothing stored.
        if (!refusal.isEmpty()) {
            QCOMPARE(outcome(editor), refusal);
            QCoreApplication::processEvents();
            QCOMPARE(editor.result(), int(QDialog::Rejected));
            QVERIFY(fakes().stored.isEmpty());
            return;
        }
        // Accepting waits for the queued store answer, so the result is polled rather than read at
        // once.
        QTRY_COMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(fakes().stored, QStringList{QStringLiteral("Account1 ") + password});
        QCOMPARE(editor.account().host, host);
        QCOMPARE(editor.account().folders, watched);
        QCOMPARE(editor.account().name, host); // no name given: the host's
    }

    void portFollowsSecurityUntilTyped()
    {
        Account blank;
        // A default-constructed account starts on TLS, hence 993 before anything is chosen.
        AccountEditF editor(blank, true);
        auto *port = child<QLineEdit>(&editor, "portT");
        QCOMPARE(port->text(), QStringLiteral("993"));
        choose(editor, AccountSecurity::StartTls);
        QCOMPARE(port->text(), QStringLiteral("143"));
        choose(editor, AccountSecurity::Tls);
        QCOMPARE(port->text(), QStringLiteral("993"));
        port->selectAll();
        // Typed through key events as a user would type. The typed port then stays when the
        // security changes.
        QTest::keyClicks(port, QStringLiteral("1143"));
        choose(editor, AccountSecurity::StartTls);
        QCOMPARE(port->text(), QStringLiteral("1143")); // typed: kept
        port->selectAll();
        // Emptying the field makes the port follow the security again: TLS brings back 993.
        QTest::keyClick(port, Qt::Key_Backspace); // emptied: follows again
        choose(editor, AccountSecurity::Tls);
        QCOMPARE(port->text(), QStringLiteral("993"));

        AccountEditF stored(existing(), false); // a port of its own, as typed once
        choose(stored, AccountSecurity::StartTls);
        QCOMPARE(child<QLineEdit>(&stored, "portT")->text(), QStringLiteral("1993"));
    }

    // An account edited without typing a password keeps the stored one: OK writes none, and
    // Test asks the keyring, whose refusal it shows without connecting.
    void storedPasswordLeftAlone()
    {
        // Counts probe calls. The keyring refusal must stop Test before any connection is tried,
        // so the count stays 0.
        std::atomic<int> probes{0};
        accountsSeams().probe = [&probes](const Account &, const QString &) {
            ++probes;
            return ProbeResult{};
        };
        AccountEditF editor(existing(), false);
        QVERIFY(child<QLineEdit>(&editor, "passwordT")->text().isEmpty());
        QVERIFY(!child<QLineEdit>(&editor, "passwordT")->placeholderText().isEmpty());
        // With the password field empty, Test fetches the stored password. The fake refuses, and
        // the refusal appears as the outcome with the button back to "&Test".
        editor.test();
        QTRY_COMPARE(outcome(editor), QStringLiteral("The keyring is locked: unlock it to check Work"));
        QCOMPARE(fakes().fetched, 1);
        QCOMPARE(probes.load(), 0);
        QCOMPARE(child<QPushButton>(&editor, "testD")->text(), QStringLiteral("&Test"));
        // OK with no typed password is accepted but writes nothing to the keyring.
        editor.accept();
        QTRY_COMPARE(editor.result(), int(QDialog::Accepted));
        QVERIFY(fakes().stored.isEmpty());
    }

    // A keyring that refuses the password keeps the editor open with why: nothing is stored.
    void keyringRefusalKeepsEditorOpen()
    {
        // The store seam now refuses, so OK cannot finish.
        fakes().storeAnswer = {false, {}, QStringLiteral("No keyring answers on the session bus: ...")};
        AccountEditF editor(existing(), false);
        child<QLineEdit>(&editor, "passwordT")->setText(QStringLiteral("new"));
        editor.accept();
        QTRY_COMPARE(outcome(editor), QStringLiteral("No keyring answers on the session bus: ..."));
        // The dialog stays rejected with OK enabled again, so the user can retry after reading
        // why.
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(child<QPushButton>(&editor, "okD")->isEnabled());
    }

    // A second press while a test runs starts none; an editor closed mid-test is not called.
    void oneTestAtATime()
    {
        // Static so the captureless probe lambda can reach them. The semaphore holds each probe
        // until the test releases it, acting as a server that has not answered yet.
        static QSemaphore release;
        static std::atomic<int> probes{0};
        probes = 0;
        // The probe runs off the GUI thread. The test later waits for the global thread pool to
        // drain, which is where the blocked probe sits.
        accountsSeams().probe = [](const Account &, const QString &password) {
            ++probes;
            release.acquire();
            return ProbeResult{true, QStringLiteral("Connected with ") + password, {}, {}, {}, {}};
        };
        auto *editor = new AccountEditF(existing(), false);
        child<QLineEdit>(editor, "passwordT")->setText(QStringLiteral("pw"));
        editor->test();
        // Pressed again while the first probe is blocked: the count must stay at 1.
        editor->test();
        QTRY_COMPARE(probes.load(), 1);
        QCOMPARE(child<QPushButton>(editor, "testD")->text(), QStringLiteral("&Testing..."));
        // Lets the first probe return, so its outcome reaches the editor and the label shows the
        // password it was given.
        release.release();
        QTRY_COMPARE(outcome(*editor), QStringLiteral("Connected with pw"));
        editor->test();
        QTRY_COMPARE(probes.load(), 2);
        // The editor is deleted while the second probe is still blocked. Releasing it afterwards
        // and draining the pool lets the result arrive with no editor to receive it, and the test
        // passes only if nothing runs against the deleted window.
        delete editor; // closed while the server has not answered
        release.release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCoreApplication::processEvents(); // the outcome has nowhere to go
        QCOMPARE(probes.load(), 2);
    }
};

MAILWICK_TEST_MAIN(AccountEditorTest)
#include "tst_accounteditor.moc"
