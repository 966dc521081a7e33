#pragma once

// What the service knows of one watched folder between its runs, so that each message is
// announced once: the Maildir messages it has seen, or how far it has read an mbox. It lives
// in the data folder, one small file per watched folder.

#include "MaildirFolder.h"
#include "MboxState.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace mailwick {

struct WatchState {
    bool stored = false; // the folder was looked at before: what is new since then is new mail
    // Maildir: "subfolder/unique" of every message seen, the subfolder "" for the Maildir itself.
    QSet<QByteArray> known;
    QSet<QByteArray> subfolders;
    // mbox: which file, its size, and each message seen in it. A state written before the
    // messages were kept has only how far the file was read (offset).
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 offset = 0;
    QList<MboxMessage> mboxMessages;
    QList<QByteArray> mboxGone; // identities of messages no longer in the file, the latest last
};

// The state file of a watched folder, in the data folder's "watched" folder.
QString watchStatePath(const QString &folder);
// A missing or damaged file reads as a folder never seen (stored false).
WatchState loadWatchState(const QString &path);
// Written whole and renamed into place, so a crash leaves the old state or the new.
bool saveWatchState(const QString &path, const WatchState &state);

// One subfolder of a Maildir as listed now.
struct MaildirListing {
    QByteArray subfolder; // "" or ".Name"
    QList<MaildirEntry> entries;
};
struct NewMaildirMessage {
    QByteArray subfolder;
    MaildirEntry entry;
};
// The messages of new/ not seen before; the state learns every message listed. A folder seen
// for the first time has no new mail: what is there was there before it was watched. A
// subfolder that appears later in a folder seen before holds new mail. Messages of a
// subfolder that could not be listed are kept in mind.
QList<NewMaildirMessage> takeNewMaildirMessages(WatchState &state, const QList<MaildirListing> &listed);

// Whether the messages found at one look get a dialog each: more than `limit` within two
// seconds in one folder are a flood (a first sync, a restore), which one summary announces.
class BurstCounter {
public:
    // How many of the count messages found at nowMs get their own dialog; the rest go into
    // the summary.
    int admit(qint64 nowMs, int count, int limit);

private:
    QList<qint64> m_recent; // when each message of the last two seconds was found
};

// One warning when a folder turns unreadable, none while it stays so, and again only after it
// was readable in between.
class TroubleNotice {
public:
    // True when this failure should be told.
    bool failed(const QString &reason);
    void recovered() { m_reason.clear(); }
    bool troubled() const { return !m_reason.isEmpty(); }

private:
    QString m_reason;
};

} // namespace mailwick
