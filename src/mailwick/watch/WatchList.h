#pragma once

// Reading the WatchFolders list into the mailboxes the service watches: each mailbox once,
// however many entries name it, none that leads into the data folder, and no more than
// kWatchFoldersLimit of them. Each entry is resolved on its own step, so that a long list is
// read a part at a time between the other work of the event loop.

#include "records/WatchedPaths.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace mailwick {

struct RefusedEntry {
    QString entry;
    QString reason;
};

class WatchListReading {
public:
    WatchListReading(QStringList entries, QString dataFolder);

    bool done() const { return m_next >= m_entries.size(); }
    // Resolves the next entry.
    void step();

    // The paths to watch, in the list's order.
    const QStringList &accepted() const { return m_accepted; }
    // Entries that lead where another leads already, or into the data folder.
    const QList<RefusedEntry> &refused() const { return m_refused; }
    // How many entries came after the limit.
    qsizetype beyondLimit() const { return m_beyondLimit; }

private:
    QStringList m_entries;
    QString m_dataFolder;
    qsizetype m_next = 0;
    qsizetype m_beyondLimit = 0;
    QStringList m_accepted;
    QSet<QString> m_acceptedPaths;
    QList<ResolvedMailbox> m_resolved;
    QList<RefusedEntry> m_refused;
};

} // namespace mailwick
