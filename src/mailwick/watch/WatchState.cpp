/*
 * Keeps each watched folder's state in a small line-based file in the data folder, and decides
 * which listed Maildir messages are new against it. watchStatePath picks the file, and
 * loadWatchState and saveWatchState read and write it. takeNewMaildirMessages reports new messages
 * and replaces the state's known keys and subfolders in memory only, so saving is a separate step.
 * BurstCounter holds find times across calls, and TroubleNotice holds the last failure reason
 * until recovered() clears it.
 */
#include "WatchState.h"

#include "records/Folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace mailwick {

namespace {

// The first line every state file must have; loadWatchState takes any other first line as a
// damaged file.
constexpr QByteArrayView kHeader = "mailwick-watch 1";
// BurstCounter forgets a find time at or before nowMs minus this.
constexpr qint64 kBurstWindowMs = 2000;

} // namespace

QString watchStatePath(const QString &folder)
{
    // Hashing the cleaned path gives one file per folder however it is spelled: "/mail/inbox/" and
    // "/mail/inbox" clean alike and share one state file.
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(folder)),
                                                    QCryptographicHash::Sha1).toHex();
    return dataFolder() + QStringLiteral("/watched/") + QString::fromLatin1(key) + QStringLiteral(".state");
}

WatchState loadWatchState(const QString &path)
{
    WatchState state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // "end" is written last, so a file without it was cut short; that file, or one with a wrong
    // header, gives the default state with stored false.
    if (lines.isEmpty() || lines.first() != kHeader || !lines.contains("end"))
        return state; // cut short or damaged: looked at afresh, announcing nothing old
    for (const QByteArray &line : lines) {
        // A line is a word, one blank, and a value that may itself hold blanks; the header, "end"
        // and unknown words match no branch and are passed over.
        const qsizetype blank = line.indexOf(' ');
        const QByteArray word = blank < 0 ? line : line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (word == "known")
            state.known.insert(QByteArray::fromPercentEncoding(value));
        else if (word == "subfolder")
            state.subfolders.insert(QByteArray::fromPercentEncoding(value));
        else if (word == "device")
            state.device = value.toULongLong();
        else if (word == "inode")
            state.inode = value.toULongLong();
        else if (word == "size")
            state.size = value.toLongLong();
        else if (word == "offset")
            state.offset = value.toLongLong();
        else if (word == "message") {
            // "message identity offset length"
            const QList<QByteArray> parts = value.split(' ');
            // A message line is used only when its value splits into exactly three parts; any
            // other is skipped without failing the load.
            if (parts.size() == 3)
                state.mboxMessages.append({parts[0], parts[1].toLongLong(), parts[2].toLongLong()});
        } else if (word == "gone")
            state.mboxGone.append(value);
    }
    // Reached only for a whole file, even one listing nothing, so an empty folder saved before
    // still counts as seen.
    state.stored = true;
    return state;
}

bool saveWatchState(const QString &path, const WatchState &state)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Known keys and subfolder names are percent-encoded so a blank or line break cannot split
    // their line; the Maildir itself, subfolder "", is written as "subfolder " and reads back as
    // "".
    QByteArray text = kHeader.toByteArray() + '\n';
    text += "device " + QByteArray::number(state.device) + '\n';
    text += "inode " + QByteArray::number(state.inode) + '\n';
    text += "size " + QByteArray::number(state.size) + '\n';
    text += "offset " + QByteArray::number(state.offset) + '\n';
    for (const MboxMessage &message : state.mboxMessages)
        text += "message " + message.identity + ' ' + QByteArray::number(message.offset) + ' '
                + QByteArray::number(message.length) + '\n';
    for (const QByteArray &identity : state.mboxGone)
        text += "gone " + identity + '\n';
    for (const QByteArray &name : state.subfolders)
        text += "subfolder " + name.toPercentEncoding() + '\n';
    for (const QByteArray &key : state.known)
        text += "known " + key.toPercentEncoding() + '\n';
    text += "end\n";
    // QSaveFile writes to a temporary file and commit renames it over the old one, returning false
    // when any step failed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return file.commit();
}

QList<NewMaildirMessage> takeNewMaildirMessages(WatchState &state, const QList<MaildirListing> &listed)
{
    QList<NewMaildirMessage> found;
    // Rebuilt from this listing, so a message gone from every listed subfolder drops out of the
    // state.
    QSet<QByteArray> known;
    QSet<QByteArray> listedSubfolders;
    for (const MaildirListing &listing : listed) {
        listedSubfolders.insert(listing.subfolder);
        for (const MaildirEntry &entry : listing.entries) {
            // Stored state knowing "/a", listing of "" with a and b both in new/: b is returned
            // and known becomes {"/a", "/b"}; on a first look nothing is returned but both are
            // learned.
            const QByteArray key = listing.subfolder + '/' + entry.unique;
            known.insert(key);
            // A subfolder new since the last look knows none of its messages: all are new.
            if (state.stored && !entry.inCur && !state.known.contains(key))
                found.append({listing.subfolder, entry});
        }
    }
    // A subfolder that could not be listed this time keeps what was known of it.
    for (const QByteArray &key : std::as_const(state.known)) {
        // A key is subfolder, '/', unique, so all before the last '/' is the subfolder: "" for the
        // Maildir's own messages.
        const QByteArray subfolder = key.left(key.lastIndexOf('/'));
        if (!listedSubfolders.contains(subfolder) && state.subfolders.contains(subfolder))
            known.insert(key);
    }
    // Subfolders seen before but not listed now stay in the set, so their keys survive this look
    // and later ones.
    for (const QByteArray &subfolder : std::as_const(state.subfolders)) {
        if (!listedSubfolders.contains(subfolder))
            listedSubfolders.insert(subfolder);
    }
    state.known = std::move(known);
    state.subfolders = std::move(listedSubfolders);
    // Set on a first look too, so the next call reports what arrives after it.
    state.stored = true;
    return found;
}

int BurstCounter::admit(qint64 nowMs, int count, int limit)
{
    // Times are appended in order, so the oldest sit at the front.
    while (!m_recent.isEmpty() && m_recent.first() <= nowMs - kBurstWindowMs)
        m_recent.removeFirst();
    // The loop appends while the list holds at most limit, so it never grows past limit + 1
    // entries; once past limit, later calls in the window return 0.
    const qsizetype before = m_recent.size();
    // Only as many times as can matter: a flood of thousands needs no list of thousands.
    for (int i = 0; i < count && m_recent.size() <= limit; ++i)
        m_recent.append(nowMs);
    // A batch larger than limit is a flood by itself: none gets a dialog, yet its times still
    // count against later batches.
    if (count > limit)
        return 0;
    // Limit 5, 3 recent, count 4: room for 2 dialogs, the other 2 go to the summary.
    return int(qBound(qsizetype(0), qsizetype(limit) - before, qsizetype(count)));
}

bool TroubleNotice::failed(const QString &reason)
{
    // Only a change from no reason to a reason is told; repeated failures just replace the reason.
    // An empty reason is stored as "?" so troubled() stays true.
    const bool first = m_reason.isEmpty();
    m_reason = reason.isEmpty() ? QStringLiteral("?") : reason;
    return first;
}

} // namespace mailwick
