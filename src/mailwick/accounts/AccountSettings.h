#pragma once

// The accounts as the settings file keeps them: "Accounts" under Software\Mailwick lists their
// ids in order; each account's values live under Software\Mailwick\Accounts\<id> (Name, Host,
// Port, Security "TLS"/"STARTTLS"/"Plain", User, Folders (a list), IdleConnections,
// PollMinutes, Secret "Keyring"/"Command", PasswordCommand, AcceptedCertificate). Never the
// password itself.

#include "Account.h"

#include <QList>

namespace mailwick {

QList<Account> readAccounts();
// All accounts in one write of the file; false when it could not be written.
[[nodiscard]] bool writeAccounts(const QList<Account> &accounts);
// An id no account of the list has yet.
QString newAccountId(const QList<Account> &accounts);

} // namespace mailwick
