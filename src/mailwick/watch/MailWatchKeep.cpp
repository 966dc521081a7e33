// The copies a watch keeps in the messages folder, and what the journal tells a start about
// copies kept by a service that ended before its state learnt them.

#include "MailWatchFolder.h"
#include "records/Folders.h"
#include "records/MessageFiles.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace mailwick {

using watching::errorText;

namespace {

// Who sent a kept copy, read from its header alone: a large message is not read whole.
QString keptSender(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray head;
    constexpr qint64 kChunk = 16 * 1024;
    constexpr qsizetype kMostHeader = 1024 * 1024;
    while (head.size() < kMostHeader && !head.contains("\n\n") && !head.contains("\r\n\r\n")) {
        const QByteArray more = file.read(kChunk);
        if (more.isEmpty())
            break;
        head += more;
    }
    return messageSender(head);
}

} // namespace

void MailWatch::recover(Folder &folder)
{
    const std::optional<JournalRecovery> read = recoverFolderJournal(folder.statePath);
    if (!read)
        return;
    const JournalRecovery &recovery = *read;
    if (recovery.kept.isEmpty() && recovery.dropped.isEmpty())
        return;
    const bool mbox = QFileInfo(folder.path).isFile();
    for (const JournalEntry &entry : recovery.kept) {
        if (mbox)
            folder.keptBefore.append(entry);
        else
            folder.state.known.insert(entry.key);
        if (!entry.told) {
            folder.untoldKeys.append(entry.key);
            folder.untoldSenders.append(keptSender(messagesFolder() + QLatin1Char('/') + entry.fileName));
        }
    }
    folder.untoldBefore = int(folder.untoldKeys.size());
    if (!folder.journal.open(watchJournalPath(folder.statePath)))
        return;
    // A Maildir's state holds its kept messages once saved; dropped entries are news again.
    if (!mbox && (!folder.state.stored || recovery.kept.isEmpty() || saveWatchState(folder.statePath, folder.state)))
        folder.journal.reset({});
    else if (mbox)
        folder.journal.reset(folder.keptBefore);
}

void MailWatch::tellKeptBefore(Folder &folder)
{
    if (folder.untoldBefore == 0)
        return;
    showWatchSummary(folder.untoldBefore, folder.path, folder.untoldSenders);
    qCInfo(watchLog).noquote() << "told" << folder.untoldBefore << folder.path;
    folder.journal.told(folder.untoldKeys);
    for (JournalEntry &entry : folder.keptBefore)
        entry.told = true;
    folder.untoldBefore = 0;
    folder.untoldKeys.clear();
    folder.untoldSenders.clear();
}

KeptTexts MailWatch::keepCopies(Folder &folder, const QList<QByteArray> &keys, const QList<QByteArray> &texts)
{
    const QString journalPath = watchJournalPath(folder.statePath);
    if (!QDir().mkpath(QFileInfo(journalPath).absolutePath()) || !folder.journal.open(journalPath))
        return {{}, errno ? errno : EIO};
    qsizetype next = 0;
    QHash<quint64, QByteArray> byInode; // a copy named anew (its name taken meanwhile) keeps its key
    KeptTexts kept = keepMessageTexts(texts, messageFileExtension(), [&](const QList<NamedCopy> &copies) {
        QList<JournalEntry> entries;
        for (const NamedCopy &copy : copies) {
            QByteArray key = byInode.value(copy.inode);
            if (key.isEmpty())
                byInode.insert(copy.inode, key = keys.value(next++));
            entries.append({key, QFileInfo(copy.path).fileName(), copy.device, copy.inode, false});
        }
        return folder.journal.named(entries);
    });
    if (kept.error == 0)
        m_keepTrouble.recovered();
    else
        cannotKeep(kept.error);
    return kept;
}

void MailWatch::cannotKeep(int error)
{
    const QString reason = errorText(error);
    if (!m_keepTrouble.failed(reason))
        return;
    const QString folder = QDir::toNativeSeparators(messagesFolder());
    std::fprintf(stderr, "mailwick: new mail waits in the watched folders: the messages folder %s cannot take it (%s); it is tried again each minute.\n",
                 qPrintable(folder), qPrintable(reason));
    showKeepTrouble(folder, reason);
}

} // namespace mailwick
