#pragma once

// What the watch knows of an mbox: each message it has seen, by an identity that survives what
// mail programs do to a mailbox (marking a message read in its header, compacting, a copy put
// back), where it stands and how long it is. A look compares this with the file as it is now:
// while the known messages stand where they were, only what follows them is read; otherwise
// the whole file is read again and the messages are matched by their identity, so that the mail
// that came meanwhile is told, and the old is not.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>

#include <optional>

namespace mailwick {

struct WatchState;

struct MboxMessage {
    QByteArray identity; // mboxIdentity(): text, so that other records can key on it
    qint64 offset = 0;   // of its "From " line
    qint64 length = 0;   // up to the next message's "From " line, or the end of the file
    bool operator==(const MboxMessage &) const = default;
};

// A digest of the message's header (given from its "From " line on; the body may be left
// out), without the fields that mail programs rewrite in place: "Status", "X-Status",
// "X-Keywords", "X-UID", "X-IMAP", "X-IMAPbase", "Content-Length" and "Lines".
QByteArray mboxIdentity(QByteArrayView message);
// The first message that dovecot and the UW IMAP server keep in an mbox for their own data:
// no mail.
bool mboxFolderData(QByteArrayView message);

// Where the known messages end.
qint64 mboxKnownEnd(const QList<MboxMessage> &known);

// Whether the known messages still stand where they were in the file (of that size): the last
// of them is in its place, and the file ends or goes on with a message after it. Mail added
// after them is then all that is new.
bool mboxStillHolds(QIODevice &file, qint64 size, const QList<MboxMessage> &known);

struct MboxScan {
    QList<MboxMessage> messages; // the whole messages from the start on, in order
    qint64 end = 0;              // where they end: where a further scan goes on
    bool complete = true;        // the scan reached the file's end (else: from end, a next part)
    bool pending = false;        // the file ends in a message that is not yet known to be whole
};
// Reads the file from `from` (where a message starts) up to `size`, partBytes at a time (a
// part grows to hold a message larger than it): never the whole file at once. The message
// that runs to the end of the file counts only when lastIsWhole. onePart: stops after the
// first part that held whole messages. The folder data message is there under an identity of
// its own, and never new.
MboxScan scanMbox(QIODevice &file, qint64 from, qint64 size, qint64 partBytes, bool lastIsWhole, bool onePart);

// What a look read takes into the state; the messages that are new come back. whole: `read`
// holds every message of the file (a scan from its start), else those that follow the known
// ones. A message that is there more often than it was known is new that many more times. A
// message the file no longer holds is remembered as gone, so that it is not new when
// it comes back (a copy of the mbox put back bit by bit, as cp writes it). A folder seen for
// the first time has no new mail.
QList<MboxMessage> takeMboxRead(WatchState &state, const QList<MboxMessage> &read, bool whole);
// One look at an mbox of that size, against the state, which learns what was read: the
// messages that are new. sameFile: the state is of this file (its device and inode); settled:
// the file's last message counts as whole. The known messages still in their place are not
// read again.
struct MboxLook {
    QList<MboxMessage> fresh;
    bool pending = false;  // as MboxScan's
    bool complete = true;  // as MboxScan's: a further look goes on at once
};
MboxLook lookAtMbox(QIODevice &file, qint64 size, bool sameFile, bool settled, qint64 partBytes, WatchState &state);
// How many gone messages are remembered at least (and at most as many as the file held).
inline constexpr qsizetype kMboxGoneKept = 10000;

// The file as a look saw it: a change to any of these is a writer at work.
struct MboxSignature {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const MboxSignature &) const = default;
};

// When the last message of an mbox counts as whole: once the file has been unchanged and
// unlocked for a short time. A writer may write one message in several writes, and the
// first may end at an empty line inside it.
class MboxSettle {
public:
    static constexpr qint64 kSettleMs = 2000;

    // A writer's lock was seen at nowMs (milliseconds of a steady clock).
    void locked(qint64 nowMs);
    // Whether the lock, seen without a break since its first sighting, has been held longer
    // than the mail tools allow a lock.
    bool lockedTooLong(qint64 nowMs) const;
    // The file, unlocked, as it is at nowMs, last changed ageMs ago by its own time: whether
    // it has settled.
    bool settled(const MboxSignature &file, qint64 nowMs, qint64 ageMs);

private:
    std::optional<MboxSignature> m_seen;
    qint64 m_seenSince = 0;
    qint64 m_lockedSince = -1; // -1: not locked at the last look
    qint64 m_lastLocked = -1;  // the last look that found it locked
};

} // namespace mailwick
