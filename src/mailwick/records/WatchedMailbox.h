#pragma once

// Whether a path is a mailbox the resident service can watch, told from what is there: a
// Maildir (new/ and cur/ folders, or Maildir++ subfolders ".Name/" holding them) or an mbox
// file. The options ask before they list a path, so a wrong choice is refused with its reason
// while the user can still choose again.

#include <QString>
#include <QStringList>

namespace mailwick {

enum class MailboxKind { None, Maildir, Mbox };

struct MailboxCheck {
    MailboxKind kind = MailboxKind::None;
    QString refusal; // why the path is refused, as a sentence's end; empty when it is accepted
    bool accepted() const { return kind != MailboxKind::None; }
};

// The checks run in order and the first that refuses gives the reason. listed: the entries
// of the list already there, which the path may not repeat under another name nor overlap.
MailboxCheck checkWatchedMailbox(const QString &path, const QStringList &listed = {});

} // namespace mailwick
