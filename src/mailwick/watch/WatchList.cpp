#include "WatchList.h"

namespace mailwick {

WatchListReading::WatchListReading(QStringList entries, QString dataFolder)
    : m_entries(std::move(entries)), m_dataFolder(std::move(dataFolder))
{
    // The first ones are watched; the rest is only counted, never resolved.
    if (m_entries.size() > kWatchFoldersLimit) {
        m_beyondLimit = m_entries.size() - kWatchFoldersLimit;
        m_entries.resize(kWatchFoldersLimit);
    }
}

void WatchListReading::step()
{
    if (done())
        return;
    const QString &entry = m_entries.at(m_next++);
    const QString path = watchedPathOf(entry);
    // The same path written twice is one entry.
    if (path.isEmpty() || m_acceptedPaths.contains(path))
        return;
    const ResolvedMailbox mailbox = resolveMailbox(path);
    if (const QString why = overlapRefusal(mailbox, m_resolved, m_dataFolder); !why.isEmpty()) {
        m_refused.append({entry.trimmed(), why});
        return;
    }
    m_accepted.append(path);
    m_acceptedPaths.insert(path);
    m_resolved.append(mailbox);
}

} // namespace mailwick
