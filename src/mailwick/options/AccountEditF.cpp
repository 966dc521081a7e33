/*
 * Edits one account in a dialog. load copies the account into the controls, and fromFields reads
 * them back into a copy of m_account, refusing the first field that does not pass. The Test and OK
 * paths both start from fromFields. Test gets the secret if needed, runs the probe on a worker
 * thread and shows the outcome, possibly offering a refused certificate to trust. OK stores a
 * typed password in the keyring before closing. m_testing and m_storing stop a new test while
 * either is under way, and m_storing stops a second OK.
 */
#include "AccountEditF.h"

#include "AccountsF.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QThreadPool>

namespace mailwick {

bool loopbackHost(const QString &host)
{
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("localhost.") || h == QLatin1String("::1")
        || h == QLatin1String("[::1]"))
        return true;
    static const QRegularExpression v4(QStringLiteral("^127\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = v4.match(h);
    if (!m.hasMatch())
        return false;
    // The pattern limits each part to three digits but not its value, so a part such as 999 is
    // caught here.
    for (int i = 1; i <= 3; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

AccountEditF::AccountEditF(const Account &account, bool isNew, QWidget *owner)
    : QDialog(owner), m_account(account), m_isNew(isNew)
{
    setObjectName(QStringLiteral("AccountEditF"));
    setWindowTitle(isNew ? QStringLiteral("New Account") : QStringLiteral("Account ") + account.name);
    build();
    load(account);
}

void AccountEditF::load(const Account &account)
{
    nameT->setText(account.name);
    hostT->setText(account.host);
    // The security is set before the port because changing the index may call securityChosen,
    // which writes the default port; the next line then writes the stored port over it.
    securityC->setCurrentIndex(securityC->findData(int(account.security)));
    portT->setText(QString::number(account.port));
    // A stored port that differs from its security's default counts as typed, so choosing another
    // security later leaves it alone.
    m_portTyped = account.port != defaultPort(account.security);
    userT->setText(account.user);
    const bool command = account.secretSource == SecretSource::Command;
    commandC->setChecked(command);
    commandT->setText(account.passwordCommand);
    // Called directly because setChecked emits toggled only when the state changes, and the
    // enabled fields must match the box even when it was already in that state.
    commandClicked(command);
    // A stored password is never read to be shown: the field only says that there is one.
    if (!m_isNew && !command)
        passwordT->setPlaceholderText(QStringLiteral("•••••••• kept in the keyring; type to change"));
    foldersT->setPlainText(account.folders.join(QLatin1Char('\n')));
    idleT->setValue(account.idleConnections);
    pollT->setValue(account.pollMinutes);
}

// The field follows the chosen security's default port only while no port is typed; emptying the
// port field makes it follow again.
void AccountEditF::securityChosen(int)
{
    if (!m_portTyped)
        portT->setText(QString::number(defaultPort(AccountSecurity(securityC->currentData().toInt()))));
}

void AccountEditF::commandClicked(bool checked)
{
    commandT->setEnabled(checked);
    passwordT->setEnabled(!checked);
}

// Folders one a line; a single line may list several, separated by commas.
QStringList AccountEditF::folders() const
{
    // If the text has any newline, it splits on newlines alone, so "INBOX,Work\nSent" gives
    // "INBOX,Work" and "Sent"; otherwise it splits on commas. Blank parts are dropped, and a
    // repeated name is kept once, in first order.
    const QString text = foldersT->toPlainText();
    const QStringList parts = text.contains(QLatin1Char('\n')) ? text.split(QLatin1Char('\n'))
                                                               : text.split(QLatin1Char(','));
    QStringList list;
    for (const QString &part : parts) {
        const QString folder = part.trimmed();
        if (!folder.isEmpty() && !list.contains(folder))
            list.append(folder);
    }
    return list;
}

std::optional<Account> AccountEditF::fromFields(QString *why, QWidget **field) const
{
    // Starting from the stored account carries over what the fields do not show, such as its id
    // and an accepted certificate, so a certificate trusted in this dialog goes into the next test
    // and into OK.
    Account a = m_account;
    a.host = hostT->text().trimmed();
    // An empty name takes the host name.
    a.name = nameT->text().trimmed().isEmpty() ? a.host : nameT->text().trimmed();
    a.security = AccountSecurity(securityC->currentData().toInt());
    // An empty port means the security's default. Any five digits pass the validator, so 70000
    // reaches the range check below.
    a.port = portT->text().isEmpty() ? defaultPort(a.security) : portT->text().toInt();
    a.user = userT->text().trimmed();
    a.secretSource = commandC->isChecked() ? SecretSource::Command : SecretSource::Keyring;
    a.passwordCommand = commandT->text().trimmed();
    a.folders = folders();
    a.idleConnections = idleT->value();
    a.pollMinutes = pollT->value();
    // Records the reason and the control to focus, then yields no account; both callers show the
    // reason and focus that control.
    const auto refuse = [&](QWidget *w, const QString &text) {
        *why = text;
        *field = w;
        return std::nullopt;
    };
    // The checks run in this order, and the first one that fails is the one reported.
    if (a.host.isEmpty() || a.host.contains(QLatin1Char(' ')))
        return refuse(hostT, QStringLiteral("Enter the server's host name, as imap.example.org"));
    if (a.port < 1 || a.port > 65535)
        return refuse(portT, QStringLiteral("The port is a number from 1 to 65535"));
    // Plain text is refused for any host loopbackHost rejects, such as imap.example.org, and
    // allowed for 127.0.0.1.
    if (a.security == AccountSecurity::Plain && !loopbackHost(a.host))
        return refuse(securityC, QStringLiteral("Plain text would send the password unencrypted: it is only allowed "
                                                "to this computer (localhost, 127.0.0.1, ::1). Choose TLS or "
                                                "STARTTLS for %1").arg(a.host));
    if (a.user.isEmpty())
        return refuse(userT, QStringLiteral("Enter the user name the server knows you by"));
    if (a.secretSource == SecretSource::Command && a.passwordCommand.isEmpty())
        return refuse(commandT, QStringLiteral("Enter the password command, or uncheck it and type the password"));
    if (a.folders.isEmpty())
        return refuse(foldersT, QStringLiteral("Name at least one folder to watch, as INBOX"));
    return a;
}

void AccountEditF::say(const QString &text, bool fault)
{
    // The same label shows red for a fault and green otherwise.
    QPalette palette = outcomeL->palette();
    palette.setColor(QPalette::WindowText, fault ? QColor(0xA0, 0x10, 0x10) : QColor(0x10, 0x60, 0x20));
    outcomeL->setPalette(palette);
    outcomeL->setText(text);
}

void AccountEditF::test()
{
    // A test is also refused while OK is storing the password, so a test never runs beside a
    // keyring write.
    if (m_testing || m_storing)
        return; // one test at a time
    QString why;
    QWidget *field = nullptr;
    const std::optional<Account> account = fromFields(&why, &field);
    if (!account) {
        say(why, true);
        field->setFocus();
        return;
    }
    setTesting(true);
    // The probe can start at once when the command supplies the secret, when a password is typed,
    // or when the account is new and has nothing stored; a new account with an empty field is
    // probed with the empty text.
    if (account->secretSource == SecretSource::Command || !passwordT->text().isEmpty() || m_isNew) {
        startProbe(*account, passwordT->text());
        return;
    }
    // The stored password, from the keyring: it may ask the user to unlock it first.
    accountsSeams().fetchSecret(*account, this, [this, account = *account](const SecretResult &secret) {
        // Testing ends here on failure, since no probe will call showOutcome.
        if (!secret.ok) {
            setTesting(false);
            say(secret.problem, true);
            return;
        }
        startProbe(account, secret.secret);
    });
}

// The probe blocks for as long as the server takes: it runs in a worker thread, and its
// outcome comes back to this window if it is still open.
void AccountEditF::startProbe(const Account &account, const QString &password)
{
    // The QPointer becomes null if the dialog is destroyed while the probe runs, so the result is
    // dropped instead of reaching a deleted window.
    QPointer<AccountEditF> window(this);
    // The probe function, account and password are copied into the task, so the worker reads none
    // of the dialog's members.
    QThreadPool::globalInstance()->start([probe = accountsSeams().probe, account, password, window] {
        ProbeResult result;
        if (account.secretSource == SecretSource::Command) {
            // The password command also runs on the worker thread; if it fails, its problem
            // becomes the result's message.
            const SecretResult secret = passwordFromCommand(account.passwordCommand);
            if (secret.ok)
                result = probe(account, secret.secret);
            else
                result.message = secret.problem;
        } else {
            result = probe(account, password);
        }
        // Queued on the application object, so the outcome is handled on the GUI thread.
        QMetaObject::invokeMethod(qApp, [window, result] {
            if (window)
                window->showOutcome(result);
        }, Qt::QueuedConnection);
    });
}

void AccountEditF::setTesting(bool testing)
{
    m_testing = testing;
    // The key stays the button's while it tests: a second Alt+T is ignored there, not taken
    // by the control that has the focus.
    testD->setText(testing ? QStringLiteral("&Testing...") : QStringLiteral("&Test"));
    // Starting a test hides any certificate offer left from the test before; ending one leaves the
    // labels as showOutcome sets them.
    if (testing) {
        say(QStringLiteral("Connecting to %1...").arg(hostT->text().trimmed()), false);
        certificateL->hide();
        trustD->hide();
    }
}

void AccountEditF::showOutcome(const ProbeResult &result)
{
    setTesting(false);
    QString text = result.message;
    // Missing folders turn a successful login into a fault-coloured message.
    if (result.ok && !result.missing.isEmpty())
        text += QStringLiteral(". Not on the server: %1").arg(result.missing.join(QStringLiteral(", ")));
    say(text, !result.ok || !result.missing.isEmpty());
    // Cleared on every outcome, so Trust only ever takes the fingerprint from the latest test.
    m_offered.clear();
    if (result.ok || result.certificateFingerprint.isEmpty())
        return;
    // A certificate the check refused: the user may trust this one, for this account only.
    m_offered = result.certificateFingerprint.toLower();
    QString spaced;
    // Shown as pairs of characters, upper-cased and joined by colons: "ab12cd" shows as
    // "AB:12:CD", while m_offered keeps the lowercase form.
    for (qsizetype i = 0; i < m_offered.size(); i += 2)
        spaced += (i ? QStringLiteral(":") : QString()) + m_offered.mid(i, 2).toUpper();
    certificateL->setText(QStringLiteral("The server's certificate failed the check: %1. SHA-256 fingerprint: %2")
                              .arg(result.certificateProblem, spaced));
    certificateL->show();
    trustD->show();
}

void AccountEditF::trustCertificate()
{
    // There is nothing to trust unless the last outcome offered a certificate.
    if (m_offered.isEmpty())
        return;
    // Only m_account changes here. It goes into the stored list when OK finishes and AccountsF
    // saves the editor's account; Cancel drops it.
    m_account.acceptedCertificate = m_offered;
    certificateL->setText(QStringLiteral("This certificate is trusted for this account once you press OK; "
                                         "another one is asked about again. SHA-256 fingerprint: %1")
                              .arg(m_offered));
    trustD->hide();
    // The Trust button was just hidden, so the focus goes to Test.
    testD->setFocus();
    say(QStringLiteral("Certificate trusted: Test again to connect with it"), false);
}

void AccountEditF::accept()
{
    // While a keyring write is in flight, OK is disabled and a second accept is ignored.
    if (m_storing)
        return;
    QString why;
    QWidget *field = nullptr;
    const std::optional<Account> account = fromFields(&why, &field);
    if (!account) {
        say(why, true);
        field->setFocus();
        return;
    }
    const QString password = passwordT->text();
    // A new keyring account must bring a password; an existing one with the field left empty keeps
    // the password already stored.
    if (account->secretSource == SecretSource::Keyring && password.isEmpty() && m_isNew) {
        say(QStringLiteral("Type the password, or use a password command"), true);
        passwordT->setFocus();
        return;
    }
    // A command account stores nothing, and an empty field keeps the stored password, so both
    // cases close at once.
    if (account->secretSource == SecretSource::Command || password.isEmpty())
        return finishAccept(*account);
    m_storing = true;
    okD->setEnabled(false);
    say(QStringLiteral("Keeping the password in the keyring..."), false);
    accountsSeams().storeSecret(*account, password, this, [this, account = *account](const SecretResult &stored) {
        // The flag and the button are reset first, so a failed write leaves the dialog open for
        // another OK.
        m_storing = false;
        okD->setEnabled(true);
        if (!stored.ok)
            return say(stored.problem, true); // the account waits for a keyring that answers
        finishAccept(account);
    });
}

void AccountEditF::finishAccept(const Account &account)
{
    // A password command takes over: the keyring keeps no password that is no longer used.
    if (!m_isNew && account.secretSource == SecretSource::Command && m_account.secretSource == SecretSource::Keyring)
        accountsSeams().forgetSecret(account, this, [](const SecretResult &) {});
    // m_account is compared above before it is replaced here. It is replaced before
    // QDialog::accept, so a handler of the accepted signal reads the final account.
    m_account = account;
    QDialog::accept();
}

} // namespace mailwick
