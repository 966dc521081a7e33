#pragma once

// The entries of the WatchFolders list as the mailboxes they lead to. Two entries may name one
// mailbox (a link to it, "~/Maildir" beside "/home/ann/Maildir/", a Maildir beside one of its
// own Maildir++ subfolders): each message would then be told twice. A mailbox that leads into
// Mailwick's own data folder would tell Mailwick's own copies, without end. Entries are
// therefore compared by the real folders and files they read.

#include <QList>
#include <QString>
#include <QStringList>

namespace mailwick {

// The longest WatchFolders list that is watched: the entries after it are refused.
inline constexpr qsizetype kWatchFoldersLimit = 1000;

// An entry as the service watches it: blanks around it dropped, "~/..." and a relative path
// taken from the home folder (not the service's working folder), cleaned.
QString watchedPathOf(const QString &entry);

struct ResolvedMailbox {
    QString path;      // as watched (watchedPathOf)
    QString real;      // without links; empty when nothing is there now
    QStringList reads; // the real new/ folders of a Maildir and its Maildir++ subfolders, or an mbox's real file
};

// What the path leads to now. A missing path resolves to nothing and overlaps nothing.
ResolvedMailbox resolveMailbox(const QString &path);

// Why the mailbox may not be watched beside those listed before it (first come, first
// watched) and with this data folder; empty when it may.
QString overlapRefusal(const ResolvedMailbox &mailbox, const QList<ResolvedMailbox> &listed,
                       const QString &dataFolder);

} // namespace mailwick
