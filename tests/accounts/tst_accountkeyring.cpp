// Accounts' passwords in a real gnome-keyring on the test's own session bus: kept, read and
// taken out again; a locked keyring and no keyring at all each give their one message and no
// secret; the password lands in no file but the keyring's own (no plain-text fallback).
#include "KeyringDaemon.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "accounts/AccountSecret.h"
#include "accounts/AccountSettings.h"
#include "settings/SettingsStore.h"

#include <QDirIterator>
#include <QFile>

#include <optional>

using namespace mailwick;
using namespace mailwick::test;

namespace {

Account account(const QString &id, const QString &name)
{
    Account a;
    a.id = id;
    a.name = name;
    a.host = QStringLiteral("imap.example.org");
    a.user = QStringLiteral("ann");
    return a;
}

// Runs one of the asynchronous calls and waits for its answer.
template <typename Call>
SecretResult answer(Call call)
{
    QObject context;
    std::optional<SecretResult> got;
    call(&context, [&got](const SecretResult &r) { got = r; });
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 30000))
        return {false, {}, QStringLiteral("no answer")};
    return *got;
}

SecretResult fetch(const Account &a)
{
    return answer([&](QObject *c, auto done) { fetchSecret(a, c, done); });
}
SecretResult store(const Account &a, const QString &password)
{
    return answer([&](QObject *c, auto done) { storeSecret(a, password, c, done); });
}
SecretResult forget(const Account &a)
{
    return answer([&](QObject *c, auto done) { forgetSecret(a, c, done); });
}

// Files under the folder that hold the bytes.
QStringList filesHolding(const QString &folder, const QByteArray &bytes)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (contentOf(path).contains(bytes))
            found.append(path);
    }
    return found;
}

const QString kWork = QStringLiteral("p4ss: wörd \"Work\" 1");
const QString kHome = QStringLiteral("home-secret-2");

} // namespace

// The cases run in order on one bus: the keyring unlocked, then locked, then gone, then
// started again.
class AccountKeyringTest : public QObject {
    Q_OBJECT
    PrivateBus m_bus;
    KeyringDaemon m_keyring;
    bool m_ready = false;

private slots:
    void initTestCase()
    {
        if (!PrivateBus::available() || !KeyringDaemon::available())
            return;
        QVERIFY(m_bus.startWithoutServices(temporaryRoot() + QStringLiteral("/bus")));
        // Before anything in this process talks to a session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        QVERIFY(m_keyring.start(m_bus.environment, temporaryRoot() + QStringLiteral("/keyring"),
                                QStringLiteral("login-password")));
        m_ready = true;
    }

    void storeFetchForget()
    {
        if (!m_ready)
            MAILWICK_SKIP_MISSING("needs dbus-daemon, gdbus and gnome-keyring");
        const Account work = account(QStringLiteral("Account1"), QStringLiteral("Work"));
        const Account home = account(QStringLiteral("Account2"), QStringLiteral("Home"));
        const SecretResult none = fetch(work);
        QVERIFY(!none.ok);
        QVERIFY(none.secret.isEmpty());
        QCOMPARE(none.problem, QStringLiteral("The keyring holds no password for Work: enter it in the account's options"));
        QVERIFY2(store(work, kWork).ok, qPrintable(store(work, kWork).problem));
        QVERIFY(store(home, kHome).ok);
        QCOMPARE(fetch(work).secret, kWork);
        QCOMPARE(fetch(home).secret, kHome);
        QVERIFY(store(work, kWork + QStringLiteral("changed")).ok); // replaces, no second entry
        QCOMPARE(fetch(work).secret, kWork + QStringLiteral("changed"));
        QVERIFY(forget(work).ok);
        QVERIFY(!fetch(work).ok);
        QVERIFY(forget(work).ok); // nothing left to take out
        QCOMPARE(fetch(home).secret, kHome);

        // The accounts as stored hold no password, and no file of the test's own holds one:
        // QtKeychain wrote no plain-text copy.
        QVERIFY(writeAccounts({work, home}));
        QVERIFY(QFile::exists(settingsFilePath()));
        QVERIFY(!contentOf(settingsFilePath()).contains(kHome.toUtf8()));
        const QString keyringFolder = temporaryRoot() + QStringLiteral("/keyring");
        QStringList leaks = filesHolding(temporaryRoot(), kHome.toUtf8());
        leaks.removeIf([&](const QString &p) { return p.startsWith(keyringFolder); });
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char(' '))));
        QVERIFY(filesHolding(keyringFolder, kHome.toUtf8()).isEmpty()); // encrypted there
    }

    void lockedKeyring()
    {
        if (!m_ready)
            MAILWICK_SKIP_MISSING("needs dbus-daemon, gdbus and gnome-keyring");
        const Account home = account(QStringLiteral("Account2"), QStringLiteral("Home"));
        QVERIFY(KeyringDaemon::lockDefault(m_bus.environment));
        const QString locked = QStringLiteral("The keyring is locked: unlock it to check Home");
        const SecretResult read = fetch(home);
        QVERIFY(!read.ok);
        QVERIFY(read.secret.isEmpty());
        QCOMPARE(read.problem, locked);
        const SecretResult written = store(home, QStringLiteral("new"));
        QVERIFY(!written.ok);
        QCOMPARE(written.problem, locked);
    }

    void noKeyringOnTheBus()
    {
        if (!m_ready)
            MAILWICK_SKIP_MISSING("needs dbus-daemon, gdbus and gnome-keyring");
        m_keyring.stop();
        const Account home = account(QStringLiteral("Account2"), QStringLiteral("Home"));
        const QString absent = QStringLiteral("No keyring answers on the session bus: start one (gnome-keyring or "
                                              "another Secret Service) to check Home");
        for (const SecretResult &r : {fetch(home), store(home, QStringLiteral("x")), forget(home)}) {
            QVERIFY(!r.ok);
            QVERIFY(r.secret.isEmpty());
            QCOMPARE(r.problem, absent);
        }
    }

    // A keyring daemon started anew (it opens the login keyring with its password) serves the
    // same process again: nothing of the connection to the one before is held on to.
    void keyringStartedAgain()
    {
        if (!m_ready)
            MAILWICK_SKIP_MISSING("needs dbus-daemon, gdbus and gnome-keyring");
        QVERIFY(m_keyring.start(m_bus.environment, temporaryRoot() + QStringLiteral("/keyring"), QStringLiteral("login-password")));
        const Account home = account(QStringLiteral("Account2"), QStringLiteral("Home"));
        const SecretResult read = fetch(home);
        QVERIFY2(read.ok, qPrintable(read.problem));
        QCOMPARE(read.secret, kHome);
        QVERIFY(store(home, kHome + QStringLiteral("again")).ok);
        QCOMPARE(fetch(home).secret, kHome + QStringLiteral("again"));
    }
};

MAILWICK_TEST_CORE_MAIN(AccountKeyringTest)
#include "tst_accountkeyring.moc"
