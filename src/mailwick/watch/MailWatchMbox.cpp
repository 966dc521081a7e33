// The look at a watched mbox file: read while no writer holds its lock, its new messages read
// whole a part at a time, a further look while its last message settles.

#include "MailWatchFolder.h"
#include "MboxFile.h"
#include "platform/MailboxLock.h"
#include "records/MessageFiles.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace mailwick {

using watching::errorText;

namespace {

constexpr int kLockedRetryMs = 1000;
// A timer may fire a little early; the settled mbox is then read at the next look.
constexpr int kSettleMarginMs = 100;

} // namespace

void MailWatch::lookMbox(Folder &folder, bool atStart)
{
    atStart = atStart || folder.settlingSinceStart;
    const qint64 now = m_now();
    if (mboxLocked(folder, now))
        return;
    QFile file(folder.path);
    if (!file.open(QIODevice::ReadOnly)) {
        trouble(folder, file.errorString());
        return;
    }
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0) {
        trouble(folder, errorText(errno));
        return;
    }
    folder.trouble.recovered();
    WatchState &state = folder.state;
    const qint64 size = qint64(status.st_size);
    const qint64 modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    const MboxSignature signature{quint64(status.st_dev), quint64(status.st_ino), size, modifiedNs};
    const qint64 ageMs = QDateTime::currentMSecsSinceEpoch() - modifiedNs / 1000000;
    const bool settled = folder.settle.settled(signature, now, ageMs);
    const bool sameFile = state.stored && signature.device == state.device && signature.inode == state.inode;
    const bool storedBefore = state.stored;
    const QList<MboxMessage> knownBefore = state.mboxMessages;
    const QList<QByteArray> goneBefore = state.mboxGone;
    // Read, not mapped: a mail program that cuts the file short while it is mapped would kill
    // the service with SIGBUS.
    const MboxLook look = lookAtMbox(file, size, sameFile, settled, m_mboxPartBytes, state);
    bool changed = !storedBefore || !sameFile || state.size != size || state.mboxMessages != knownBefore
                         || state.mboxGone != goneBefore;
    state.device = signature.device;
    state.inode = signature.inode;
    state.size = size;
    const QList<QByteArray> unkept = tellMboxMessages(folder, file, look.fresh, atStart);
    if (!unkept.isEmpty()) {
        state.mboxMessages.removeIf([&](const MboxMessage &message) { return unkept.contains(message.identity); });
        changed = true;
    } else if (look.complete) {
        folder.keptBefore.clear(); // the state holds them now
    }
    // Written once the messages are kept and told; the journal tells a start what was done
    // before it, so a kill in between tells nothing twice.
    if (changed)
        stateChanged(folder);
    lookMboxAgain(folder, look, unkept.isEmpty(), atStart);
}

bool MailWatch::mboxLocked(Folder &folder, qint64 now)
{
    if (!mailboxBeingWritten(folder.path))
        return false;
    // Read once the writer lets go; its message may be half written now.
    folder.settle.locked(now);
    if (folder.settle.lockedTooLong(now))
        trouble(folder, QStringLiteral("a mail program has held its lock for more than %1 minutes")
                            .arg(kMailboxLockStaleSeconds / 60));
    lookAgain(folder, &Folder::lockRetry, kLockedRetryMs);
    return true;
}

QList<QByteArray> MailWatch::tellMboxMessages(Folder &folder, QFile &file, const QList<MboxMessage> &fresh,
                                              bool atStart)
{
    // Each new message is read as a whole, a batch at a time. Once one cannot be kept, the
    // rest are not tried: none of them is marked known, so they are read again at the next
    // look (the minute's at the latest).
    QList<QByteArray> unkept;
    QList<Found> found;
    qint64 foundBytes = 0;
    const auto tell = [&](QList<Found> batch) {
        if (unkept.isEmpty()) {
            const qsizetype done = announce(folder, folder.path, batch, atStart);
            batch.remove(0, done);
        }
        for (const Found &left : std::as_const(batch))
            unkept.append(left.key);
    };
    for (const MboxMessage &message : fresh) {
        if (!file.seek(message.offset))
            continue;
        found.append({message.identity, mboxMessageText(file.read(message.length)), {}, {}, message.offset});
        foundBytes += message.length;
        if (foundBytes >= m_mboxPartBytes) {
            tell(std::exchange(found, {}));
            foundBytes = 0;
        }
    }
    tell(std::move(found));
    return unkept;
}

void MailWatch::lookMboxAgain(Folder &folder, const MboxLook &look, bool allKept, bool atStart)
{
    // A last message not yet whole is read once the file has settled; mail that came while the
    // service was away stays in the start's summary.
    folder.settlingSinceStart = atStart && look.pending;
    if (look.pending)
        lookAgain(folder, &Folder::settleLook, MboxSettle::kSettleMs + kSettleMarginMs, atStart);
    if (!look.complete && allKept) {
        const QString path = folder.path;
        QTimer::singleShot(0, this, [this, path, atStart] {
            if (Folder *again = folderAt(path))
                this->look(*again, atStart);
        });
    }
}

} // namespace mailwick
