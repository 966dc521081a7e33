#pragma once

// An account's password: from the desktop's keyring (the Secret Service) or from a password
// command. It is asked for each time a connection logs in and never written anywhere else.

#include "Account.h"

#include <QString>

#include <functional>

class QObject;

namespace mailwick {

struct SecretResult {
    bool ok = false;
    QString secret;
    // Why there is none, for the user: "The keyring is locked", "... exited with status 1".
    QString problem;
};

// Asks for the account's secret; done runs later on context's thread (never inside the call).
void fetchSecret(const Account &account, QObject *context, std::function<void(const SecretResult &)> done);

// Keeps the password in the keyring under the account's id (service "Mailwick"); done gets ok,
// or why it could not (a locked or absent keyring), later on context's thread.
void storeSecret(const Account &account, const QString &password, QObject *context,
                 std::function<void(const SecretResult &)> done);
// Takes the account's password out of the keyring; none there counts as done.
void forgetSecret(const Account &account, QObject *context, std::function<void(const SecretResult &)> done);

// The first line the command prints on its standard output (run by /bin/sh, without a
// terminal, for at most 30 seconds); blocking, so never on the window thread.
SecretResult passwordFromCommand(const QString &command);

} // namespace mailwick
