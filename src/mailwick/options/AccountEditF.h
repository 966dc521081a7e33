#pragma once

// One account's editor: the server, the login and its secret, the folders to watch, and a
// Test button that connects in a worker thread and says what it found or what failed.

#include "accounts/Account.h"
#include "accounts/AccountProbe.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace mailwick {

class AccountEditF : public QDialog {
    Q_OBJECT
public:
    // isNew: the account is not stored yet, nor its password.
    AccountEditF(const Account &account, bool isNew, QWidget *owner = nullptr);

    // The account as the fields give it; set once OK has stored it.
    const Account &account() const { return m_account; }

    void test();             // the Test button: once at a time
    void trustCertificate(); // the certificate the last test refused, for this account
    void accept() override;  // checks the fields, keeps the password in the keyring, closes

private:
    void build();
    void buildServer(QGridLayout *grid);
    void buildLogin(QGridLayout *grid);
    void buildWatch(QGridLayout *grid);
    void buildTest(QVBoxLayout *outer);
    void nameForReaders();
    void load(const Account &account);
    void securityChosen(int index);
    void commandClicked(bool checked);
    // The account the fields describe; nothing, with why in *why, when they cannot.
    std::optional<Account> fromFields(QString *why, QWidget **field) const;
    QStringList folders() const;
    void startProbe(const Account &account, const QString &password);
    void showOutcome(const ProbeResult &result);
    void setTesting(bool testing);
    void say(const QString &text, bool fault);
    void finishAccept(const Account &account);

    QLabel *nameL = nullptr;
    QLineEdit *nameT = nullptr;
    QLabel *hostL = nullptr;
    QLineEdit *hostT = nullptr;
    QLabel *portL = nullptr;
    QLineEdit *portT = nullptr;
    QLabel *securityL = nullptr;
    QComboBox *securityC = nullptr;
    QLabel *userL = nullptr;
    QLineEdit *userT = nullptr;
    QLabel *passwordL = nullptr;
    QLineEdit *passwordT = nullptr;
    QCheckBox *commandC = nullptr;
    QLineEdit *commandT = nullptr;
    QLabel *foldersL = nullptr;
    QPlainTextEdit *foldersT = nullptr;
    QLabel *idleL = nullptr;
    QSpinBox *idleT = nullptr;
    QLabel *pollL = nullptr;
    QSpinBox *pollT = nullptr;
    QPushButton *testD = nullptr;
    QLabel *outcomeL = nullptr; // what the test found, or why a field is refused
    QLabel *certificateL = nullptr;
    QPushButton *trustD = nullptr;
    QPushButton *okD = nullptr;
    QPushButton *cancelD = nullptr;

    Account m_account;
    bool m_isNew = false;
    bool m_portTyped = false; // the port follows the security's default until one is typed
    bool m_testing = false;
    bool m_storing = false;
    QString m_offered; // the fingerprint the last test refused
};

// Whether the host names this computer: plain text is only sent there.
bool loopbackHost(const QString &host);

} // namespace mailwick
