#pragma once

// Reading a Maildir as a mail program leaves it: delivered messages lie in new/, and move to
// cur/ with flags after a colon once a reader has looked at them ("1700000000.M1P2.host:2,S"
// is seen). The part before the colon names the message for good, whatever flags it gets.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mailwick {

struct MaildirEntry {
    QByteArray unique;   // the name before the colon
    QByteArray fileName; // as it stands, flags included
    bool inCur = false;  // in cur/, else in new/
};

// A folder with new/ and cur/ beside each other.
bool isMaildir(const QString &folder);
// The Maildir itself and its Maildir++ subfolders (".Name/" holding a Maildir), sorted.
QStringList maildirFolders(const QString &root);

QByteArray maildirUnique(const QByteArray &fileName);
// The flags after ":2,"; a name without them has none.
bool maildirHasFlag(const QByteArray &fileName, char flag);

// The messages of new/ and cur/ of one Maildir folder; nothing when either cannot be read.
// Dot files (a delivery's temporary names, ".nfs" leftovers) are no messages.
std::optional<QList<MaildirEntry>> listMaildir(const QString &folder);

// What became of a message a dialog shows: still unread, marked seen, or gone from the folder.
enum class MessageFate { Unread, Seen, Removed };
MessageFate maildirFate(const QList<MaildirEntry> &entries, const QByteArray &unique);

} // namespace mailwick
