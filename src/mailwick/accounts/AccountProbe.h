#pragma once

// The options' Test button: one connection to the account's server, as the watch makes it,
// saying what it found or what failed.

#include "Account.h"

#include <QString>
#include <QStringList>

namespace mailwick {

struct ProbeResult {
    bool ok = false;
    // One line for the user: "Connected: 3 folders, INBOX has 12 messages, 2 unread" or what
    // failed ("The server refused the user name or password", "Connection refused", ...).
    QString message;
    QStringList folders;      // the server's folders, when the login succeeded
    QStringList missing;      // watched folders the server does not have
    // The server's certificate, when it failed the check: its SHA-256 fingerprint (hex, lower
    // case) and why it failed, so that the user can accept that certificate for the account.
    QString certificateFingerprint;
    QString certificateProblem;
};

// Blocking (a connection with its time-outs): run it in a worker thread.
ProbeResult probeAccount(const Account &account, const QString &password);

} // namespace mailwick
