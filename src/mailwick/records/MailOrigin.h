#pragma once

// Where a told message lives in the user's mail, when Mailwick found it itself: a watched
// Maildir's file, an mbox, or a folder of an IMAP account. A mail filter's or the bus's
// request has none. What "Mark as Read" acts on.

#include <QString>

namespace mailwick {

struct MailOrigin {
    enum class Kind { Maildir, Mbox, Imap };
    Kind kind = Kind::Maildir;
    // Maildir: the message's file as it was found (new/ or cur/); mbox: the mbox file.
    QString path;
    // IMAP: the account's id (Account::id), the folder's name, and the message's identity.
    QString account;
    QString folder;
    quint32 uidValidity = 0;
    quint32 uid = 0;
};

} // namespace mailwick
