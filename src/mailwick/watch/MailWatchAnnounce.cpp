// The announcing of a watched folder's new messages: each kept as a copy first, then a dialog
// each for the first few, one summary for a flood, or, while quiet, the request's own keeping.

#include "MailWatchFolder.h"
#include "request/NotificationRoad.h"
#include "settings/QuietState.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

namespace {

constexpr qint64 kFloodWindowMs = 2000;

// A file of the mailbox read as it is: only a plain file, never through a link (it could name
// any file of the user's) nor from a FIFO, which would hold the service in its open.
enum class Reading { Read, Gone, NoMessage };
Reading readPlainFile(const QString &path, QByteArray &text)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Reading::Gone : Reading::NoMessage;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Reading::NoMessage;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Reading::NoMessage;
    }
    text = file.readAll();
    return Reading::Read;
}

// A message of new/, read where it lies now (*file): a reader may have moved it on to cur/
// meanwhile.
Reading readMaildirMessage(const QString &folder, const MaildirEntry &entry, QByteArray &text, QString *file)
{
    *file = folder + QStringLiteral("/new/") + QFile::decodeName(entry.fileName);
    const Reading reading = readPlainFile(*file, text);
    if (reading != Reading::Gone)
        return reading;
    const QStringList moved = QDir(folder + QStringLiteral("/cur"))
                                  .entryList({QFile::decodeName(entry.unique) + QStringLiteral(":*")}, QDir::Files | QDir::System);
    if (moved.isEmpty())
        return Reading::Gone;
    *file = folder + QStringLiteral("/cur/") + moved.first();
    return readPlainFile(*file, text);
}

// Kept messages are written in batches of about this many bytes: a restore of large messages
// is never held in memory whole.
constexpr qsizetype kKeepBatchBytes = 32 * 1024 * 1024;

} // namespace

// One announcement of a folder's new messages, in their order.
class MailWatch::Announcement {
public:
    Announcement(MailWatch &watch, Folder &folder, const QString &label, QList<Found> &found, bool atStart)
        : m_watch(watch), m_folder(folder), m_label(label), m_found(found), m_atStart(atStart)
        , m_firstUnkept(found.size())
    {
    }
    // How many of the messages are done; the rest could not be kept.
    qsizetype run();

private:
    // Whether it is a flood, and how many messages have dialogs of their own.
    void begin();
    // False for a message passed over: kept before a restart, gone, or no mail.
    bool readable(Found &message);
    // A message told by itself (a dialog of its own, or the request while quiet), or counted
    // for the summary; false when it could not be kept.
    bool keepAlone(qsizetype i, const QString &sender);
    bool toldWhileQuiet(const Found &message, const KeptTexts &kept);
    // A message for the summary, kept with the others of its batch; false when they could not be.
    bool addToBatch(qsizetype i, const QString &sender);
    bool keepBatch();
    // A flood that began with a few dialogs: they join its summary, their messages kept.
    void joinFlood();
    void openDialog(const Found &message, const QString &path, const QString &sender);
    // The request for a kept copy, with where the message lives in the user's mail.
    Request requestFor(const Found &message, const QString &copy) const;
    void finish();

    MailWatch &m_watch;
    Folder &m_folder;
    const QString &m_label;
    QList<Found> &m_found;
    const bool m_atStart;
    qint64 m_now = 0;
    bool m_quiet = false;
    bool m_flood = false;
    int m_own = 0; // messages with dialogs of their own
    QList<Folder::Opened> *m_lately = nullptr;
    int m_summarised = 0;
    QStringList m_senders;
    qsizetype m_firstUnkept;
    QList<qsizetype> m_batch; // indices into found
    QList<QByteArray> m_batchTexts;
    qsizetype m_batchBytes = 0;
    QList<QByteArray> m_toldKeys;
};

qsizetype MailWatch::announce(Folder &folder, const QString &label, QList<Found> found, bool atStart)
{
    if (found.isEmpty())
        return 0;
    return Announcement(*this, folder, label, found, atStart).run();
}

qsizetype MailWatch::Announcement::run()
{
    begin();
    for (qsizetype i = 0; i < m_found.size(); ++i) {
        Found &message = m_found[i];
        if (!readable(message))
            continue;
        const QString sender = messageSender(message.text);
        if (i < m_own || m_quiet) {
            if (!keepAlone(i, sender))
                break;
            continue;
        }
        if (!addToBatch(i, sender))
            break;
    }
    if (m_firstUnkept == m_found.size())
        keepBatch();
    finish();
    return m_firstUnkept;
}

void MailWatch::Announcement::begin()
{
    // While quiet every message goes its own way through the request, which keeps and counts it.
    // The flood rule counts them all the same: a quiet time that ends in the middle of a flood
    // leaves the rest of it to the flood's summary, not to a dialog each.
    m_quiet = quietNow();
    const int limit = qMax(0, readGuardedNumber(setting::WatchBurst));
    m_now = m_watch.m_now();
    const int admitted = m_atStart ? 0 : m_folder.bursts[m_label].admit(m_now, int(m_found.size()), limit);
    // Once it is a flood, all of it goes into the summary.
    m_flood = !m_atStart && admitted < m_found.size();
    m_own = m_flood ? 0 : admitted;
    m_lately = &m_folder.lately[m_label];
    if (m_flood)
        m_folder.floodUntil = m_now + kFloodWindowMs;
    if (m_flood && !m_quiet)
        joinFlood();
    m_lately->removeIf([&](const Folder::Opened &opened) {
        return !opened.dialog || opened.at <= m_now - kFloodWindowMs;
    });
}

bool MailWatch::Announcement::readable(Found &message)
{
    // Kept by a service killed before its state learnt it; its start summary told it.
    if (m_folder.keptBefore.removeIf([&](const JournalEntry &entry) { return entry.key == message.key; }) > 0)
        return false;
    if (message.folder.isEmpty())
        return true;
    const Reading reading = readMaildirMessage(message.folder, message.entry, message.text, &message.file);
    if (reading == Reading::Gone) {
        // Gone before it could be read: a later look sees whether it moved on.
        m_folder.state.known.remove(message.key);
        return false;
    }
    // A link, a FIFO, a file it may not read: no mail, and not tried again.
    return reading != Reading::NoMessage;
}

bool MailWatch::Announcement::keepAlone(qsizetype i, const QString &sender)
{
    const Found &message = m_found[i];
    const KeptTexts kept = m_watch.keepCopies(m_folder, {message.key}, {message.text});
    if (kept.paths.isEmpty()) {
        m_firstUnkept = i;
        return false;
    }
    if (m_quiet && toldWhileQuiet(message, kept))
        return true;
    if (i < m_own) {
        openDialog(message, kept.paths.first(), sender);
    } else {
        m_toldKeys.append(message.key);
        m_senders.append(sender);
    }
    return true;
}

bool MailWatch::Announcement::toldWhileQuiet(const Found &message, const KeptTexts &kept)
{
    if (keptWhileQuiet(requestFor(message, kept.paths.first()))) {
        m_folder.journal.told({message.key});
        qCInfo(watchLog).noquote() << "told" << 1 << m_label;
        return true;
    }
    // The quiet time ended here: this message and the rest follow the flood rule.
    m_quiet = false;
    if (m_flood)
        joinFlood();
    return false;
}

bool MailWatch::Announcement::addToBatch(qsizetype i, const QString &sender)
{
    Found &message = m_found[i];
    m_batch.append(i);
    m_senders.append(sender);
    m_batchBytes += message.text.size();
    m_batchTexts.append(std::exchange(message.text, {}));
    return m_batchBytes < kKeepBatchBytes || keepBatch();
}

bool MailWatch::Announcement::keepBatch()
{
    if (m_batch.isEmpty())
        return true;
    QList<QByteArray> keys;
    for (const qsizetype i : std::as_const(m_batch))
        keys.append(m_found[i].key);
    const qsizetype kept = m_watch.keepCopies(m_folder, keys, m_batchTexts).paths.size();
    m_toldKeys.append(keys.mid(0, kept));
    const bool whole = kept == m_batch.size();
    if (!whole)
        m_firstUnkept = m_batch[kept];
    m_batch.clear();
    m_batchTexts.clear();
    m_batchBytes = 0;
    return whole;
}

void MailWatch::Announcement::joinFlood()
{
    for (const Folder::Opened &opened : std::as_const(*m_lately)) {
        if (opened.dialog && opened.at > m_now - kFloodWindowMs) {
            finishNotification(opened.dialog, CloseReason::Flood);
            m_senders.append(opened.sender);
            ++m_summarised;
        }
    }
    m_lately->clear();
}

void MailWatch::Announcement::openDialog(const Found &message, const QString &path, const QString &sender)
{
    QWidget *dialog = openNotification(requestFor(message, path));
    m_folder.journal.told({message.key});
    qCInfo(watchLog).noquote() << "told" << 1 << m_label;
    if (dialog) {
        m_folder.dialogs.insert(message.key, dialog);
        m_lately->append({m_now, dialog, sender});
    }
}

Request MailWatch::Announcement::requestFor(const Found &message, const QString &copy) const
{
    Request request = requestForFile(copy);
    MailOrigin origin;
    origin.kind = message.folder.isEmpty() ? MailOrigin::Kind::Mbox : MailOrigin::Kind::Maildir;
    origin.path = message.folder.isEmpty() ? m_folder.path : message.file;
    request.origin = origin;
    return request;
}

void MailWatch::Announcement::finish()
{
    if (m_summarised + m_toldKeys.size() > 0) {
        showWatchSummary(m_summarised + int(m_toldKeys.size()), m_label, m_senders);
        m_folder.journal.told(m_toldKeys);
        qCInfo(watchLog).noquote() << "told" << m_toldKeys.size() << m_label;
    }
    // Not kept, so not known: found again once the data folder takes them.
    for (qsizetype i = m_firstUnkept; i < m_found.size(); ++i) {
        if (!m_found[i].folder.isEmpty())
            m_folder.state.known.remove(m_found[i].key);
    }
}

} // namespace mailwick
