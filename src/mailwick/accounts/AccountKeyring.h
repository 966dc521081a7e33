#pragma once

// The keyring side of AccountSecret: the desktop's Secret Service through QtKeychain.

#include "AccountSecret.h"

namespace mailwick {

void readKeyringSecret(const Account &account, QObject *context, std::function<void(const SecretResult &)> done);

// Why the keyring could not serve the account, for the user; error is QtKeychain's code and
// text. Also says "locked" for a lookup that found nothing in a locked keyring.
QString keyringProblem(const Account &account, int error, const QString &errorText);

} // namespace mailwick
