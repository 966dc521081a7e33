/*
 * Lists the stored accounts and adds, edits and removes them. The constructor reads them into
 * m_accounts, and refreshList redraws the list from m_accounts. Each change is written back as a
 * whole list and undone in memory when the write fails. Editing opens an AccountEditF, whose
 * accepted account replaces the entry with the same id or is appended. accountsSeams holds the
 * keyring and probe functions that both dialogs call.
 */
#include "AccountsF.h"
#include "NamedWidget.h"

#include "AccountEditF.h"

#include "accounts/AccountSettings.h"
#include "settings/SettingsStore.h"
#include "windows/Accessibility.h"
#include "windows/Twips.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

namespace mailwick {

AccountsSeams &accountsSeams()
{
    // A function-local static, made on the first call and shared by every caller after that.
    static AccountsSeams seams;
    return seams;
}

QString accountCaption(const Account &account)
{
    return QStringLiteral("%1 (%2@%3)").arg(account.name, account.user, account.host);
}

AccountsF::AccountsF(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AccountsF"));
    setWindowTitle(QStringLiteral("Accounts"));
    m_accounts = readAccounts();
    build();
    // Selects the first account, or none when the list is empty.
    refreshList(0);
}

void AccountsF::build()
{
    setMinimumWidth(twipsToPixels(6000));
    auto *grid = new QGridLayout(this);
    AccountsList = named(new QListWidget(this), "AccountsList");
    accountsL = named(new QLabel(QStringLiteral("Mail accounts on IMAP &servers"), this), "accountsL");
    accountsL->setBuddy(AccountsList);
    addAccountD = named(new QPushButton(QStringLiteral("&Add..."), this), "addAccountD");
    editAccountD = named(new QPushButton(QStringLiteral("&Edit..."), this), "editAccountD");
    removeAccountD = named(new QPushButton(QStringLiteral("&Remove"), this), "removeAccountD");
    closeD = named(new QPushButton(QStringLiteral("Close"), this), "closeD");
    accountsProblemL = named(new QLabel(this), "accountsProblemL");
    accountsProblemL->setWordWrap(true);
    QPalette palette = accountsProblemL->palette();
    palette.setColor(QPalette::WindowText, QColor(0xA0, 0x10, 0x10));
    accountsProblemL->setPalette(palette);
    accountsProblemL->hide();
    grid->addWidget(accountsL, 0, 0, 1, 2);
    // The list spans rows 1 to 4, and row 4 stretches so the three buttons stay together at the
    // top.
    grid->addWidget(AccountsList, 1, 0, 4, 1);
    grid->addWidget(addAccountD, 1, 1);
    grid->addWidget(editAccountD, 2, 1);
    grid->addWidget(removeAccountD, 3, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(accountsProblemL, 5, 0, 1, 2);
    grid->addWidget(closeD, 6, 1);
    grid->setColumnStretch(0, 1);
    for (QPushButton *button : {addAccountD, editAccountD, removeAccountD})
        button->setAutoDefault(false);
    connect(addAccountD, &QPushButton::clicked, this, &AccountsF::addAccount);
    connect(editAccountD, &QPushButton::clicked, this, &AccountsF::editAccount);
    connect(removeAccountD, &QPushButton::clicked, this, &AccountsF::removeAccount);
    connect(closeD, &QPushButton::clicked, this, &QDialog::accept);
    // Activating an item, by double-click or Enter, edits it.
    connect(AccountsList, &QListWidget::itemActivated, this, &AccountsF::editAccount);
    connect(AccountsList, &QListWidget::currentRowChanged, this, [this](int row) {
        editAccountD->setEnabled(row >= 0);
        removeAccountD->setEnabled(row >= 0);
    });
    nameControls(this);
    exposeCurrentItems(this);
}

void AccountsF::refreshList(int current)
{
    AccountsList->clear();
    for (const Account &account : std::as_const(m_accounts))
        AccountsList->addItem(accountCaption(account));
    // The wanted row is clamped into the list: removing the last of three at row 2 selects row 1,
    // and an empty list selects nothing.
    AccountsList->setCurrentRow(m_accounts.isEmpty() ? -1 : qBound(0, current, int(m_accounts.size()) - 1));
    // Set here as well, since currentRowChanged may not fire when the row number stays the same.
    editAccountD->setEnabled(AccountsList->currentRow() >= 0);
    removeAccountD->setEnabled(AccountsList->currentRow() >= 0);
}

void AccountsF::addAccount()
{
    Account account;
    // The id is chosen from the current list; saved later finds the entry by this id.
    account.id = newAccountId(m_accounts);
    edit(account, true);
}

void AccountsF::editAccount()
{
    const int row = AccountsList->currentRow();
    if (row >= 0 && row < m_accounts.size())
        edit(m_accounts.at(row), false);
}

void AccountsF::edit(const Account &account, bool isNew)
{
    auto *editor = new AccountEditF(account, isNew, this);
    // open() shows the editor window-modal and returns at once. The editor deletes itself when
    // closed, and the accepted handler runs before that, reading the editor's final account.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::accepted, this, [this, editor] { saved(editor->account()); });
    editor->open();
}

void AccountsF::saved(const Account &account)
{
    // Finds the entry by id. A new account's id matches none, so row ends at the list's size and
    // the account is appended there.
    qsizetype row = 0;
    while (row < m_accounts.size() && m_accounts.at(row).id != account.id)
        ++row;
    const QList<Account> before = m_accounts;
    if (row < m_accounts.size())
        m_accounts[row] = account;
    else
        m_accounts.append(account);
    // On a failed write, the list goes back to its state before the change, and refreshList clamps
    // the row.
    if (!writeAccounts(m_accounts)) {
        m_accounts = before;
        showProblem(QStringLiteral("The accounts could not be saved: %1").arg(settingsWriteProblem()));
    } else {
        accountsProblemL->hide();
    }
    refreshList(int(row));
}

void AccountsF::removeAccount()
{
    const int row = AccountsList->currentRow();
    if (row < 0 || row >= m_accounts.size())
        return;
    const Account account = m_accounts.at(row);
    if (QMessageBox::question(this, QStringLiteral("Remove Account"),
                              QStringLiteral("Remove the account %1? Its password leaves the keyring too.")
                                  .arg(account.name)) != QMessageBox::Yes)
        return;
    // The account is removed from memory first and put back at its row if the write fails.
    m_accounts.removeAt(row);
    if (!writeAccounts(m_accounts)) {
        m_accounts.insert(row, account);
        showProblem(QStringLiteral("The accounts could not be saved: %1").arg(settingsWriteProblem()));
        return;
    }
    accountsProblemL->hide();
    refreshList(row);
    // The keyring password is forgotten only after the removal was written, and a failure to
    // forget it is reported without restoring the account.
    if (account.secretSource == SecretSource::Keyring) {
        accountsSeams().forgetSecret(account, this, [this, name = account.name](const SecretResult &r) {
            if (!r.ok)
                showProblem(QStringLiteral("The password of %1 stays in the keyring: %2").arg(name, r.problem));
        });
    }
}

void AccountsF::showProblem(const QString &text)
{
    // The label stays until the next successful write hides it.
    accountsProblemL->setText(text);
    accountsProblemL->show();
}

} // namespace mailwick
