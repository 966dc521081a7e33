// The look at a watched Maildir: its new messages, grouped by subfolder, and the dialogs of
// messages read meanwhile.

#include "MailWatchFolder.h"
#include "request/NotificationRoad.h"
#include "settings/Settings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace mailwick {

using watching::errorText;

void MailWatch::lookMaildir(Folder &folder, bool atStart)
{
    const QStringList subs = maildirFolders(folder.path);
    if (subs.isEmpty()) {
        // An empty mount point looks like this too.
        trouble(folder, QStringLiteral("it holds no Maildir (no new/ and cur/ folders)"));
        return;
    }
    QList<MaildirListing> listed;
    QString failure;
    for (const QString &sub : subs) {
        const std::optional<QList<MaildirEntry>> entries = listMaildir(sub);
        if (!entries) {
            failure = errorText(errno);
            continue;
        }
        const QByteArray name = sub == folder.path ? QByteArray() : QFile::encodeName(QFileInfo(sub).fileName());
        listed.append({name, *entries});
    }
    if (listed.isEmpty()) {
        trouble(folder, failure);
        return;
    }
    folder.trouble.recovered();
    // Counted from this listing: no look of its own.
    int unread = 0;
    for (const MaildirListing &listing : std::as_const(listed))
        unread += int(std::count_if(listing.entries.cbegin(), listing.entries.cend(), [](const MaildirEntry &entry) {
            return !entry.inCur || !maildirHasFlag(entry.fileName, 'S');
        }));
    folder.unread = unread;
    countUnread();

    const bool firstLook = !folder.state.stored;
    const QSet<QByteArray> knownBefore = folder.state.known;
    const QList<NewMaildirMessage> fresh = takeNewMaildirMessages(folder.state, listed);

    if (readGuardedNumber(setting::CloseWhenRead) == 1) {
        for (const MaildirListing &listing : std::as_const(listed))
            closeReadDialogs(folder, listing.subfolder, listing.entries);
    }

    // Grouped by subfolder, each of which is announced as a folder of its own; each message is
    // read when it is announced or kept.
    QHash<QByteArray, QList<Found>> bySubfolder;
    QList<QByteArray> order;
    for (const NewMaildirMessage &message : fresh) {
        const QString sub = message.subfolder.isEmpty() ? folder.path
                                                        : folder.path + QLatin1Char('/') + QFile::decodeName(message.subfolder);
        if (!bySubfolder.contains(message.subfolder))
            order.append(message.subfolder);
        bySubfolder[message.subfolder].append({message.subfolder + '/' + message.entry.unique, {}, sub, message.entry});
    }
    for (const QByteArray &subfolder : std::as_const(order)) {
        const QString label = subfolder.isEmpty() ? folder.path
                                                  : folder.path + QLatin1Char('/') + QFile::decodeName(subfolder);
        announce(folder, label, bySubfolder.value(subfolder), atStart);
    }
    // Written once the messages are kept and told; the journal tells a start what was done
    // before it, so a kill in between tells nothing twice.
    if (firstLook || folder.state.known != knownBefore)
        stateChanged(folder);
}

void MailWatch::closeReadDialogs(Folder &folder, const QByteArray &subfolder, const QList<MaildirEntry> &entries)
{
    const QByteArray prefix = subfolder + '/';
    QList<QByteArray> done;
    for (auto it = folder.dialogs.cbegin(); it != folder.dialogs.cend(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        if (!it.value()) {
            done.append(it.key());
            continue;
        }
        if (maildirFate(entries, it.key().mid(prefix.size())) != MessageFate::Unread) {
            done.append(it.key());
            finishNotification(it.value(), CloseReason::ReadElsewhere);
        }
    }
    for (const QByteArray &key : std::as_const(done))
        folder.dialogs.remove(key);
}

} // namespace mailwick
