#pragma once

// The journal of a watched folder's copies, so that a kill at any moment neither tells a
// message twice nor loses one. Beside each folder's state in the data folder, one line each:
//
//   named KEY FILE DEVICE INODE   written and synced before the copy (already whole, without
//                                 a name yet) is linked under FILE in the messages folder
//   told KEY                      its dialog opened, or a summary counted it
//
// KEY is the Maildir's "subfolder/unique" or an mbox message's identity. A start reads what a
// killed service left: a copy whose name holds that very file was kept (the folder's state
// learns it, and one not told yet goes into the start summary); any other entry is dropped, its
// message not known, so it is found again as new mail.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace mailwick {

struct JournalEntry {
    QByteArray key;
    QString fileName; // in the messages folder
    quint64 device = 0;
    quint64 inode = 0;
    bool told = false;
    bool operator==(const JournalEntry &) const = default;
};

// The journal file of a watched folder, beside its state file.
QString watchJournalPath(const QString &statePath);

// The lines as the entries they make, in the order first named: a key named again (its name
// was taken meanwhile) takes its last name; a line cut short by a kill is no line.
QList<JournalEntry> parseWatchJournal(const QByteArray &text);
QByteArray journalLine(const JournalEntry &named);
QByteArray toldLine(const QByteArray &key);

struct JournalRecovery {
    QList<JournalEntry> kept; // named on the disk: known; those not told go into the start summary
    QList<JournalEntry> dropped; // never named: their messages are news again
    int untold() const;
};
// What the entries a killed service left come to; isNamed says whether the entry's file name
// holds its copy (device and inode) now.
JournalRecovery recoverJournal(const QList<JournalEntry> &entries,
                               const std::function<bool(const JournalEntry &)> &isNamed);

// The identity of an mbox message as the journal keys it: where it starts and what it holds,
// so that a rewritten mbox with another message at the same place is not mistaken for it.
QByteArray mboxMessageKey(qint64 offset, QByteArrayView text);

// The open journal of one folder: appended to, and emptied once the folder's state holds all
// it says.
class WatchJournal {
public:
    WatchJournal() = default;
    ~WatchJournal();
    WatchJournal(const WatchJournal &) = delete;
    WatchJournal &operator=(const WatchJournal &) = delete;

    bool open(const QString &path);
    // Appended and synced; false when the disk did not take them, and then no copy may be named.
    bool named(const QList<JournalEntry> &entries);
    // Appended, not synced: a kill loses nothing written, and a power cut at worst tells again.
    bool told(const QList<QByteArray> &keys);
    // Emptied, keeping only the entries given (kept copies the state does not hold yet).
    bool reset(const QList<JournalEntry> &keep);

private:
    bool append(const QByteArray &text, bool sync);
    int m_fd = -1;
    bool m_empty = true;
};

// The journal of the folder whose state lives at statePath, read and sorted against the
// messages folder: an entry counts as kept while its file there is still the one it names
// (device and inode). Nothing when there is no journal.
std::optional<JournalRecovery> recoverFolderJournal(const QString &statePath);

} // namespace mailwick
