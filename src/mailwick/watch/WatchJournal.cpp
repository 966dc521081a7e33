/*
 * Keeps an append-only text journal beside a watch state file. Each "named" line records a key, a
 * file name and a device and inode, and each "told" line marks a key as told. parseWatchJournal
 * rebuilds the entries in their first order. recoverFolderJournal keeps only the entries whose
 * file in the messages folder still has the recorded device and inode. WatchJournal appends
 * through one descriptor: named lines are synced to disk, told lines are not, and reset rewrites
 * the file with just the entries kept.
 */
#include "WatchJournal.h"

#include "records/Folders.h"
#include "records/WholeWrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

QString watchJournalPath(const QString &statePath)
{
    QString path = statePath;
    // "a/inbox.state" becomes "a/inbox.journal"; any other name, such as "a/inbox.db", gets
    // ".journal" added, giving "a/inbox.db.journal".
    if (path.endsWith(QLatin1String(".state")))
        path.chop(6);
    return path + QStringLiteral(".journal");
}

QByteArray journalLine(const JournalEntry &named)
{
    // Percent-encoding turns spaces and line ends inside the key and name into escapes, so each
    // line splits into exactly five words.
    return "named " + named.key.toPercentEncoding() + ' ' + QFile::encodeName(named.fileName).toPercentEncoding()
           + ' ' + QByteArray::number(named.device) + ' ' + QByteArray::number(named.inode) + '\n';
}

QByteArray toldLine(const QByteArray &key)
{
    return "told " + key.toPercentEncoding() + '\n';
}

QList<JournalEntry> parseWatchJournal(const QByteArray &text)
{
    QList<JournalEntry> entries;
    // Maps each key to its index, so a repeated named line replaces the entry where it first
    // stood.
    QHash<QByteArray, qsizetype> at;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            break; // the last line without its end was cut short
        const QList<QByteArray> words = text.mid(start, end - start).split(' ');
        start = end + 1;
        if (words.size() == 5 && words[0] == "named") {
            bool deviceRead = false, inodeRead = false;
            JournalEntry entry{QByteArray::fromPercentEncoding(words[1]),
                               QFile::decodeName(QByteArray::fromPercentEncoding(words[2])),
                               words[3].toULongLong(&deviceRead), words[4].toULongLong(&inodeRead), false};
            // A name with '/' or an unreadable device or inode number drops the line, so recovery
            // only ever looks directly inside the messages folder.
            if (entry.key.isEmpty() || entry.fileName.isEmpty() || entry.fileName.contains(QLatin1Char('/'))
                || !deviceRead || !inodeRead)
                continue;
            if (const auto found = at.constFind(entry.key); found != at.cend()) {
                // The replacing entry has told false, so a told line written before the repeated
                // named line no longer counts.
                entries[*found] = entry;
            } else {
                at.insert(entry.key, entries.size());
                entries.append(entry);
            }
        } else if (words.size() == 2 && words[0] == "told") {
            // A told line for a key with no earlier named line is ignored.
            if (const auto found = at.constFind(QByteArray::fromPercentEncoding(words[1])); found != at.cend())
                entries[*found].told = true;
        }
    }
    return entries;
}

int JournalRecovery::untold() const
{
    return int(std::count_if(kept.cbegin(), kept.cend(), [](const JournalEntry &entry) { return !entry.told; }));
}

JournalRecovery recoverJournal(const QList<JournalEntry> &entries,
                               const std::function<bool(const JournalEntry &)> &isNamed)
{
    JournalRecovery recovery;
    for (const JournalEntry &entry : entries)
        (isNamed(entry) ? recovery.kept : recovery.dropped).append(entry);
    return recovery;
}

QByteArray mboxMessageKey(qint64 offset, QByteArrayView text)
{
    // Offset 1234 gives "1234:" followed by the first 20 hex digits of the SHA-1 of the text.
    return QByteArray::number(offset) + ':'
           + QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(20);
}

WatchJournal::~WatchJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WatchJournal::open(const QString &path)
{
    // An open journal stays as it is, and the path given is ignored.
    if (m_fd >= 0)
        return true;
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    struct stat status {};
    // m_empty lets reset skip truncating a file that holds nothing.
    m_empty = m_fd >= 0 && ::fstat(m_fd, &status) == 0 && status.st_size == 0;
    return m_fd >= 0;
}

bool WatchJournal::append(const QByteArray &text, bool sync)
{
    if (m_fd < 0)
        return false;
    // Cleared before writing, because a failed write may still leave bytes in the file.
    m_empty = false;
    if (!writeAll(m_fd, text.constData(), size_t(text.size()))) {
        // A line cut short by a full disk would join the next one: it is ended here.
        (void)!::write(m_fd, "\n", 1);
        return false;
    }
    return !sync || ::fdatasync(m_fd) == 0;
}

bool WatchJournal::named(const QList<JournalEntry> &entries)
{
    QByteArray text;
    for (const JournalEntry &entry : entries)
        text += journalLine(entry);
    return append(text, true);
}

bool WatchJournal::told(const QList<QByteArray> &keys)
{
    QByteArray text;
    for (const QByteArray &key : keys)
        text += toldLine(key);
    // No keys: nothing is written and the call succeeds.
    return keys.isEmpty() || append(text, false);
}

bool WatchJournal::reset(const QList<JournalEntry> &keep)
{
    if (m_fd < 0)
        return false;
    if (m_empty && keep.isEmpty())
        return true;
    // With O_APPEND, writes after the truncation start again at offset 0.
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    m_empty = true;
    QByteArray text;
    for (const JournalEntry &entry : keep) {
        text += journalLine(entry);
        // A told entry gets its told line written right after its named line, so parsing the
        // rewritten file restores the flag.
        if (entry.told)
            text += toldLine(entry.key);
    }
    return keep.isEmpty() || append(text, true);
}

std::optional<JournalRecovery> recoverFolderJournal(const QString &statePath)
{
    QFile file(watchJournalPath(statePath));
    // A missing or unreadable journal gives nullopt, which differs from a journal that holds no
    // entries.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString messages = messagesFolder() + QLatin1Char('/');
    return recoverJournal(parseWatchJournal(file.readAll()), [&](const JournalEntry &entry) {
        struct stat status {};
        // A file that was replaced under the same name has a different device or inode, so its
        // entry is dropped.
        return ::lstat(QFile::encodeName(messages + entry.fileName).constData(), &status) == 0
               && quint64(status.st_dev) == entry.device && quint64(status.st_ino) == entry.inode;
    });
}

} // namespace mailwick
