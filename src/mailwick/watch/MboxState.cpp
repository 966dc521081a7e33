#include "MboxState.h"

#include "MboxFile.h"
#include "WatchState.h"
#include "platform/MailboxLock.h"

#include <QCryptographicHash>
#include <QHash>

namespace mailwick {

namespace {

// A header is read from at most this much of a message: the same bytes at every look.
constexpr qsizetype kIdentityBytes = 1024 * 1024;

constexpr QByteArrayView kFolderDataSubject = "DON'T DELETE THIS MESSAGE -- FOLDER INTERNAL DATA";
// The identity of that message in the state: it is there, but it is never mail (and its
// header changes with each message the server adds).
constexpr QByteArrayView kFolderDataIdentity = "folder-data";

// Mail programs write these into a message's header in place: its flags, its IMAP UID, the
// size of its body.
bool rewrittenField(QByteArrayView name)
{
    for (QByteArrayView field : {"Status", "X-Status", "X-Keywords", "X-UID", "X-IMAP", "X-IMAPbase", "Content-Length", "Lines"}) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Each line of the header (without its line end and carriage return), with the name of the
// field it belongs to: a folded line belongs to the field above it.
template<typename Visit>
void forEachHeaderLine(QByteArrayView message, Visit visit)
{
    message = message.first(qMin(message.size(), kIdentityBytes));
    qsizetype at = message.indexOf('\n'); // past the "From " line
    if (at < 0)
        return;
    ++at;
    QByteArrayView name;
    while (at < message.size()) {
        qsizetype end = message.indexOf('\n', at);
        if (end < 0)
            end = message.size();
        QByteArrayView line = message.sliced(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return; // the header ends at the first empty line
        if (line[0] != ' ' && line[0] != '\t') {
            const qsizetype colon = line.indexOf(':');
            name = colon < 0 ? line : line.first(colon).trimmed();
        }
        visit(name, line);
        at = end + 1;
    }
}

QByteArray readAt(QIODevice &file, qint64 offset, qint64 length)
{
    return file.seek(offset) ? file.read(length) : QByteArray();
}

} // namespace

QByteArray mboxIdentity(QByteArrayView message)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    forEachHeaderLine(message, [&](QByteArrayView name, QByteArrayView line) {
        if (!rewrittenField(name)) {
            digest.addData(line);
            digest.addData("\n");
        }
    });
    return digest.result().toHex();
}

bool mboxFolderData(QByteArrayView message)
{
    bool found = false;
    forEachHeaderLine(message, [&](QByteArrayView name, QByteArrayView line) {
        if (name.compare("Subject", Qt::CaseInsensitive) == 0 && line.sliced(line.indexOf(':') + 1).trimmed() == kFolderDataSubject)
            found = true;
    });
    return found;
}

qint64 mboxKnownEnd(const QList<MboxMessage> &known)
{
    return known.isEmpty() ? 0 : known.last().offset + known.last().length;
}

bool mboxStillHolds(QIODevice &file, qint64 size, const QList<MboxMessage> &known)
{
    if (known.isEmpty())
        return true;
    const MboxMessage &last = known.last();
    const qint64 end = last.offset + last.length;
    if (end > size)
        return false;
    const QByteArray head = readAt(file, last.offset, qMin<qint64>(last.length, kIdentityBytes));
    if (!head.startsWith("From ") || mboxIdentity(head) != last.identity)
        return false;
    return end == size || readAt(file, end, 5) == "From ";
}

MboxScan scanMbox(QIODevice &file, qint64 from, qint64 size, qint64 partBytes, bool lastIsWhole, bool onePart)
{
    MboxScan scan;
    scan.end = from;
    qint64 at = from;
    partBytes = qMax<qint64>(1, partBytes);
    while (at < size) {
        const qint64 waiting = size - at;
        qint64 want = qMin(waiting, partBytes);
        QByteArray data;
        MboxCut cut;
        for (;;) {
            data = readAt(file, at, want);
            cut = cutMbox(data, at);
            // A part cut short ends inside its last message, however whole it may look.
            if (!cut.last || !cut.messages.isEmpty() || data.size() < want || want >= waiting)
                break;
            want = qMin(waiting, want * 2); // one message larger than a part
        }
        const bool atEnd = at + data.size() >= size;
        QList<MboxSpan> spans = cut.messages;
        if (atEnd && cut.last) {
            if (lastIsWhole)
                spans.append(*cut.last);
            else
                scan.pending = true;
        }
        for (const MboxSpan &span : std::as_const(spans)) {
            const QByteArrayView text = QByteArrayView(data).sliced(span.offset - at, span.length);
            scan.end = span.offset + span.length;
            const bool folderData = span.offset == 0 && mboxFolderData(text);
            scan.messages.append({folderData ? kFolderDataIdentity.toByteArray() : mboxIdentity(text), span.offset, span.length});
        }
        if (atEnd || spans.isEmpty())
            break; // the end, or what follows is no mail (a file cut short meanwhile, or not an mbox)
        at = scan.end;
        if (onePart) {
            scan.complete = at >= size;
            break;
        }
    }
    return scan;
}

QList<MboxMessage> takeMboxRead(WatchState &state, const QList<MboxMessage> &read, bool whole)
{
    QList<MboxMessage> fresh;
    if (!state.stored) {
        state.mboxMessages = read;
    } else if (whole && state.mboxMessages.isEmpty() && state.offset > 0) {
        // A state of before the messages were kept: those that start before its offset were
        // seen.
        for (const MboxMessage &message : read) {
            if (message.offset >= state.offset && message.identity != kFolderDataIdentity)
                fresh.append(message);
        }
        state.mboxMessages = read;
    } else {
        // What was known and is not in the file (for a whole reading) is gone; what is read
        // and is neither known here nor gone is new.
        QHash<QByteArray, int> gone;
        for (const QByteArray &identity : std::as_const(state.mboxGone))
            ++gone[identity];
        if (whole) {
            for (const MboxMessage &message : std::as_const(state.mboxMessages)) {
                if (message.identity != kFolderDataIdentity)
                    ++gone[message.identity];
            }
        }
        const qsizetype keep = qMax(kMboxGoneKept, state.mboxMessages.size());
        for (const MboxMessage &message : read) {
            if (message.identity == kFolderDataIdentity)
                continue;
            auto it = gone.find(message.identity);
            if (it != gone.end() && *it > 0)
                --*it;
            else
                fresh.append(message);
        }
        // In the order they went, the latest last: the oldest are forgotten first.
        QList<QByteArray> stillGone;
        QList<QByteArray> order = state.mboxGone;
        if (whole) {
            for (const MboxMessage &message : std::as_const(state.mboxMessages)) {
                if (message.identity != kFolderDataIdentity)
                    order.append(message.identity);
            }
        }
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            auto it = gone.find(order[i]);
            if (it != gone.end() && *it > 0) {
                --*it;
                stillGone.append(order[i]);
            }
        }
        std::reverse(stillGone.begin(), stillGone.end());
        if (stillGone.size() > keep)
            stillGone.remove(0, stillGone.size() - keep);
        state.mboxGone = std::move(stillGone);
        if (whole)
            state.mboxMessages = read;
        else
            state.mboxMessages += read;
    }
    state.stored = true;
    state.offset = mboxKnownEnd(state.mboxMessages);
    return fresh;
}

MboxLook lookAtMbox(QIODevice &file, qint64 size, bool sameFile, bool settled, qint64 partBytes, WatchState &state)
{
    MboxLook look;
    // What is there when the mbox is first seen is all known, its last message too.
    settled = settled || !state.stored;
    const bool offsetOnly = state.mboxMessages.isEmpty() && state.offset > 0; // an older state
    MboxScan scan;
    if (state.stored && sameFile && !offsetOnly && mboxStillHolds(file, size, state.mboxMessages)) {
        // Grown, or not changed: what follows the known messages is new. A large step (an
        // archive appended at once) is read a part at a time.
        const qint64 from = mboxKnownEnd(state.mboxMessages);
        if (from == size)
            return look;
        scan = scanMbox(file, from, size, partBytes, settled, true);
        look.fresh = takeMboxRead(state, scan.messages, false);
    } else {
        // First seen, rewritten in place (a message marked read, the mbox compacted) or
        // replaced (a copy put back): read whole; the messages are found again by their
        // identity, and only those not seen before are new.
        scan = scanMbox(file, 0, size, partBytes, settled, false);
        look.fresh = takeMboxRead(state, scan.messages, true);
    }
    look.pending = scan.pending;
    look.complete = scan.complete;
    return look;
}

void MboxSettle::locked(qint64 nowMs)
{
    if (m_lockedSince < 0)
        m_lockedSince = nowMs;
    m_lastLocked = nowMs;
}

bool MboxSettle::lockedTooLong(qint64 nowMs) const
{
    return m_lockedSince >= 0 && nowMs - m_lockedSince > qint64(kMailboxLockStaleSeconds) * 1000;
}

bool MboxSettle::settled(const MboxSignature &file, qint64 nowMs, qint64 ageMs)
{
    m_lockedSince = -1;
    if (!m_seen || *m_seen != file) {
        m_seen = file;
        m_seenSince = nowMs;
    }
    if (m_lastLocked >= 0 && nowMs - m_lastLocked < kSettleMs)
        return false;
    return ageMs >= kSettleMs || nowMs - m_seenSince >= kSettleMs;
}

} // namespace mailwick
