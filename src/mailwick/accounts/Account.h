#pragma once

// A mail account on an IMAP server, as the options keep it: everything but the secret, which
// lives in the desktop's keyring or comes from a password command.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mailwick {

enum class AccountSecurity {
    Tls,      // TLS from the first byte (port 993)
    StartTls, // plain, then STARTTLS before the login (port 143)
    Plain,    // no TLS at all: only to a loopback address
};

enum class SecretSource {
    Keyring, // the desktop's Secret Service, under the account's id
    Command, // the first line a command prints, as mbsync's PassCmd
};

struct Account {
    QString id;   // stable, never shown: the keyring's key and the state files' name
    QString name; // what the user calls it; shown in dialogs and messages
    QString host;
    int port = 993;
    AccountSecurity security = AccountSecurity::Tls;
    QString user;
    QStringList folders{QStringLiteral("INBOX")};
    // How many folders are held open with IDLE at most; the rest are asked with STATUS.
    int idleConnections = 5;
    int pollMinutes = 5;
    SecretSource secretSource = SecretSource::Keyring;
    QString passwordCommand;
    // The SHA-256 fingerprint (hex, lower case) of a certificate the user accepted although it
    // failed the check; empty: none. A different certificate is checked (and asked) again.
    QString acceptedCertificate;
};

// The port a security normally uses.
int defaultPort(AccountSecurity security);

} // namespace mailwick
