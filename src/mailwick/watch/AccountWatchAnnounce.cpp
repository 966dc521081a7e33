// The announcing of an account's new messages: each kept as a copy first (named only once
// the journal holds it), then a dialog each for the first few, or one summary for a flood
// or for what came while the service was away; the last UID saved only after the copies.

#include "AccountWatchFolder.h"
#include "WatchSummary.h"
#include "records/CloseReason.h"
#include "records/Folders.h"
#include "records/MessageFiles.h"
#include "request/NotificationRoad.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <sys/stat.h>

namespace mailwick {

namespace {

// A flood takes in the dialogs of the messages that came just before it.
constexpr qint64 kFloodWindowMs = 2000;

} // namespace

AccountWatch::Folder &AccountWatch::folder(Running &running, const QString &name)
{
    std::shared_ptr<Folder> &found = running.folders[name];
    if (!found) {
        found = std::make_shared<Folder>();
        found->name = name;
        found->statePath = imapStatePath(running.account.id, name);
        found->state = loadImapState(found->statePath);
    }
    if (!found->recovered) {
        found->recovered = true;
        recover(running, *found);
    }
    return *found;
}

void AccountWatch::recover(Running &running, Folder &folder)
{
    Q_UNUSED(running);
    const std::optional<JournalRecovery> read = recoverFolderJournal(folder.statePath);
    if (!read)
        return;
    const JournalRecovery &recovery = *read;
    for (const JournalEntry &entry : recovery.kept) {
        quint32 validity = 0, uid = 0;
        if (!parseImapMessageKey(entry.key, validity, uid) || (folder.state.stored && validity != folder.state.uidValidity))
            continue;
        // Kept by a service killed before its state learnt it: known now, and told at the start.
        folder.state.uidValidity = validity;
        folder.state.lastUid = qMax(folder.state.lastUid, uid);
        folder.state.stored = true;
        if (!entry.told) {
            folder.untoldKeys.append(entry.key);
            // A copy holds a header and the body's start only: read whole.
            QFile copy(messagesFolder() + QLatin1Char('/') + entry.fileName);
            folder.untoldSenders.append(copy.open(QIODevice::ReadOnly) ? messageSender(copy.readAll()) : QString());
        }
    }
    if (!folder.journal.open(watchJournalPath(folder.statePath)))
        return;
    if (recovery.kept.isEmpty() || saveImapState(folder.statePath, folder.state))
        folder.journal.reset({});
}

void AccountWatch::tellKeptBefore(Running &running, Folder &folder)
{
    if (folder.untoldKeys.isEmpty())
        return;
    showWatchSummary(int(folder.untoldKeys.size()), label(running, folder.name), folder.untoldSenders);
    folder.journal.told(folder.untoldKeys);
    qCInfo(accountLog).noquote() << "told" << folder.untoldKeys.size() << label(running, folder.name);
    folder.untoldKeys.clear();
    folder.untoldSenders.clear();
}

void AccountWatch::arrived(Running &running, const QString &name, quint32 uidValidity, quint32 uidNext,
                           const QList<ImapMessage> &messages, bool atStart)
{
    Folder &f = folder(running, name);
    if (atStart)
        tellKeptBefore(running, f);
    if (!f.state.stored || f.state.uidValidity != uidValidity) {
        // A folder never seen, or one the server numbered anew: nothing of it is news, and the
        // UIDs of open dialogs name other messages now.
        f.dialogs.clear();
        watchDialogs(running, f);
        f.state = {true, uidValidity, uidNext > 0 ? uidNext - 1 : 0};
        if (saveImapState(f.statePath, f.state) && f.journal.open(watchJournalPath(f.statePath)))
            f.journal.reset({});
        return;
    }
    QList<ImapMessage> fresh;
    for (const ImapMessage &message : messages) {
        if (message.uid > f.state.lastUid)
            fresh.append(message);
    }
    announce(running, f, fresh, atStart);
}

void AccountWatch::announce(Running &running, Folder &f, const QList<ImapMessage> &messages, bool atStart)
{
    if (messages.isEmpty())
        return;
    QList<QByteArray> keys, texts;
    for (const ImapMessage &message : messages) {
        keys.append(imapMessageKey(f.state.uidValidity, message.uid));
        texts.append(message.text);
    }
    const QString journalPath = watchJournalPath(f.statePath);
    QDir().mkpath(QFileInfo(journalPath).absolutePath());
    KeptTexts kept{{}, EIO};
    if (f.journal.open(journalPath)) {
        qsizetype next = 0;
        kept = keepMessageTexts(texts, messageFileExtension(), [&](const QList<NamedCopy> &copies) {
            QList<JournalEntry> entries;
            for (const NamedCopy &copy : copies)
                entries.append({keys.value(next++), QFileInfo(copy.path).fileName(), copy.device, copy.inode, false});
            return f.journal.named(entries);
        });
    }
    const qsizetype count = kept.paths.size();
    const int limit = qMax(0, readGuardedNumber(setting::WatchBurst));
    const qint64 now = m_now();
    const int admitted = atStart ? 0 : f.burst.admit(now, int(count), limit);
    const bool quiet = !atStart && quietNow();
    // Once it is a flood, all of it goes into the summary, with the dialogs opened for its
    // first messages a moment ago.
    const bool flood = !quiet && admitted < count;
    const qsizetype own = quiet ? count : (flood ? 0 : admitted);
    QList<QByteArray> summed;
    QStringList senders;
    int folded = 0;
    f.lately.removeIf([&](const Folder::Opened &opened) { return !opened.dialog || opened.at <= now - kFloodWindowMs; });
    if (flood && !atStart) {
        for (const Folder::Opened &opened : std::as_const(f.lately)) {
            finishNotification(opened.dialog, CloseReason::Flood);
            senders.append(opened.sender);
            ++folded;
        }
        f.lately.clear();
    }
    for (qsizetype i = 0; i < count; ++i) {
        const QString sender = messageSender(messages[i].text);
        if (i < own) {
            if (QWidget *dialog = openDialog(running, f, messages[i], kept.paths[i]))
                f.lately.append({now, dialog, sender});
        } else {
            summed.append(keys[i]);
            senders.append(sender);
        }
    }
    if (!summed.isEmpty()) {
        showWatchSummary(folded + int(summed.size()), label(running, f.name), senders);
        f.journal.told(summed);
        qCInfo(accountLog).noquote() << "told" << summed.size() << label(running, f.name);
    }
    if (count > 0) {
        f.state.lastUid = messages[count - 1].uid;
        if (saveImapState(f.statePath, f.state))
            f.journal.reset({});
    }
    if (count < messages.size()) {
        // Not kept, so not known: fetched again in a minute (not at each of the server's
        // notices meanwhile).
        for (const auto &worker : running.workers) {
            if (worker->serves(f.name))
                worker->rewind(f.name, f.state.lastUid, m_keepRetryMs);
        }
        lookAgainLater(running, f);
    }
    if (kept.error != 0 && m_keepTrouble.failed(QString::fromLocal8Bit(std::strerror(kept.error))))
        showKeepTrouble(QDir::toNativeSeparators(messagesFolder()), QString::fromLocal8Bit(std::strerror(kept.error)));
    else if (kept.error == 0)
        m_keepTrouble.recovered();
    watchDialogs(running, f);
}

QWidget *AccountWatch::openDialog(Running &running, Folder &f, const ImapMessage &message, const QString &path)
{
    Request request = requestForFile(path);
    MailOrigin origin;
    origin.kind = MailOrigin::Kind::Imap;
    origin.account = running.account.id;
    origin.folder = f.name;
    origin.uidValidity = f.state.uidValidity;
    origin.uid = message.uid;
    request.origin = origin;
    QWidget *dialog = openNotification(request);
    f.journal.told({imapMessageKey(f.state.uidValidity, message.uid)});
    qCInfo(accountLog).noquote() << "told" << 1 << label(running, f.name);
    if (dialog)
        f.dialogs.insert(message.uid, dialog);
    return dialog;
}

void AccountWatch::lookAgainLater(Running &running, Folder &f)
{
    if (f.lookAgainPending)
        return;
    f.lookAgainPending = true;
    // Precise: a coarse timer may come before the worker's rewind is due.
    QTimer::singleShot(m_keepRetryMs, Qt::PreciseTimer, this, [this, id = running.account.id, generation = running.generation, name = f.name] {
        for (const auto &r : m_accounts) {
            if (r->account.id != id || r->generation != generation)
                continue;
            if (const auto found = r->folders.find(name); found != r->folders.end())
                (*found)->lookAgainPending = false;
            for (const auto &worker : r->workers) {
                if (worker->serves(name))
                    worker->lookAgain();
            }
        }
    });
}

void AccountWatch::watchDialogs(Running &running, Folder &f)
{
    f.dialogs.removeIf([](const auto &it) { return it.value().isNull(); });
    // Without CloseWhenRead a dialog stays whatever happens on the server: nothing to ask.
    const QList<quint32> uids = readGuardedNumber(setting::CloseWhenRead) == 1 ? f.dialogs.keys() : QList<quint32>{};
    for (const auto &worker : running.workers) {
        if (worker->serves(f.name))
            worker->setWatched(f.name, uids);
    }
}

void AccountWatch::readElsewhere(Running &running, const QString &name, const QList<quint32> &uids)
{
    Folder &f = folder(running, name);
    const bool close = readGuardedNumber(setting::CloseWhenRead) == 1;
    for (const quint32 uid : uids) {
        const QPointer<QWidget> dialog = f.dialogs.take(uid);
        if (dialog && close)
            finishNotification(dialog, CloseReason::ReadElsewhere);
    }
    watchDialogs(running, f);
}

} // namespace mailwick
