#pragma once

// The "Accounts" dialog of the options window: the mail accounts on IMAP servers, added,
// edited and removed; each change is written at once.

#include "accounts/Account.h"
#include "accounts/AccountProbe.h"
#include "accounts/AccountSecret.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace mailwick {

using SecretDone = std::function<void(const SecretResult &)>;

// What the dialogs call outside the window: the real functions unless a test puts others in.
struct AccountsSeams {
    // Blocking: called in a worker thread.
    std::function<ProbeResult(const Account &, const QString &)> probe = probeAccount;
    std::function<void(const Account &, const QString &, QObject *, SecretDone)> storeSecret = mailwick::storeSecret;
    std::function<void(const Account &, QObject *, SecretDone)> fetchSecret = mailwick::fetchSecret;
    std::function<void(const Account &, QObject *, SecretDone)> forgetSecret = mailwick::forgetSecret;
};

AccountsSeams &accountsSeams();

class AccountsF : public QDialog {
    Q_OBJECT
public:
    explicit AccountsF(QWidget *owner = nullptr);

    void addAccount();
    void editAccount();
    void removeAccount();

private:
    void build();
    void refreshList(int current);
    void edit(const Account &account, bool isNew);
    void saved(const Account &account);
    void showProblem(const QString &text);

    QLabel *accountsL = nullptr;
    QListWidget *AccountsList = nullptr;
    QPushButton *addAccountD = nullptr;
    QPushButton *editAccountD = nullptr;
    QPushButton *removeAccountD = nullptr;
    QPushButton *closeD = nullptr;
    QLabel *accountsProblemL = nullptr; // why the last change could not be written

    QList<Account> m_accounts;
};

// What the list shows of an account: "Work (ann@imap.example.org)".
QString accountCaption(const Account &account);

} // namespace mailwick
