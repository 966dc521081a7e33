#include "MailWatch.h"

#include "MboxFile.h"
#include "WatchJournal.h"
#include "WatchSnapshot.h"
#include "WatchSummary.h"
#include "notify/transparentF.h"
#include "platform/FileLock.h"
#include "platform/FullScreen.h"
#include "platform/MailboxLock.h"
#include "platform/PreviousInstance.h"
#include "records/Folders.h"
#include "records/MessageFiles.h"
#include "records/WholeWrite.h"
#include "request/ClassNewMail.h"
#include "request/QuietTime.h"
#include "settings/QuietState.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

// Each message told, as "told COUNT FOLDER": what a log or a test reads to see that each
// message was told once (QT_LOGGING_RULES="mailwick.watch.info=true").
Q_LOGGING_CATEGORY(watchLog, "mailwick.watch", QtWarningMsg)

namespace {

constexpr int kMinuteMs = 60 * 1000;
constexpr int kLockedRetryMs = 1000;
// A timer may fire a little early; the settled mbox is then read at the next look.
constexpr int kSettleMarginMs = 100;
// A restore or a "mv" of many files comes as several events within milliseconds: one look sees
// them together.
constexpr int kSettleMs = 5;
// While a flood goes on, looks are fewer: each one lists, keeps and flushes the whole batch.
constexpr int kFloodSettleMs = 250;
constexpr qint64 kFloodWindowMs = 2000;
// The longest the list's reading holds the event loop at one go, after a few entries that are
// always read together (a short list is read at once).
constexpr qint64 kListSliceMs = 20;
constexpr int kListSliceSteps = 8;
// Longer than the options hold the watch's lock to write a snapshot.
constexpr int kWatchLockWaitMs = 2000;
// A folder's state is written this long after its change, once the dialog it opened is drawn:
// its sync would hold the dialog back, and the journal tells a start what a kill left unsaved.
constexpr int kSaveStateMs = 100;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString incomingFolder()
{
    return dataFolder() + QStringLiteral("/watched/incoming");
}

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

// A message of new/, read where it lies now: a reader may have moved it on to cur/ meanwhile.
Reading readMaildirMessage(const QString &folder, const MaildirEntry &entry, QByteArray &text)
{
    const Reading reading = readPlainFile(folder + QStringLiteral("/new/") + QFile::decodeName(entry.fileName), text);
    if (reading != Reading::Gone)
        return reading;
    const QStringList moved = QDir(folder + QStringLiteral("/cur"))
                                  .entryList({QFile::decodeName(entry.unique) + QStringLiteral(":*")}, QDir::Files | QDir::System);
    return moved.isEmpty() ? Reading::Gone : readPlainFile(folder + QStringLiteral("/cur/") + moved.first(), text);
}

// Kept messages are written in batches of about this many bytes: a restore of large messages
// is never held in memory whole.
constexpr qsizetype kKeepBatchBytes = 32 * 1024 * 1024;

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

bool quietNow()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return quietKeeping(readQuietTime(), now, quietWhenFullScreen() && activeWindowFullScreen(),
                        RequestKind::Message)
           != QuietKeeping::Show;
}

// The dialog goes, its kept copy stays.
void closeKeeping(QWidget *window)
{
    if (auto *dialog = qobject_cast<transparentF *>(window))
        dialog->keepMessage = true;
    window->close();
}

} // namespace

struct MailWatch::Folder {
    QString path;
    QString statePath;
    WatchState state;
    // The flood rule counts each folder of its own: a Maildir++ subfolder's flood is not its
    // inbox's, as each has its own summary.
    QHash<QString, BurstCounter> bursts;
    TroubleNotice trouble;
    QHash<QByteArray, QPointer<QWidget>> dialogs;
    struct Opened {
        qint64 at;
        QPointer<QWidget> dialog;
        QString sender;
    };
    // Dialogs of the last two seconds, by the folder they came from, which a flood of that
    // folder takes into its summary.
    QHash<QString, QList<Opened>> lately;
    bool scheduled = false;
    bool stateChanged = false; // not written yet
    bool saveWaiting = false;
    MboxSettle settle;
    bool lockRetry = false;  // a look waits for a writer's lock to go
    bool settleLook = false; // a look waits for the mbox to settle
    // The mbox's last message was still settling at the start: it belongs to the start's
    // summary, whichever look finds it whole.
    bool settlingSinceStart = false;
    qint64 floodUntil = -1; // a flood was seen; until then changes are gathered for longer
    WatchJournal journal;
    // An mbox's messages kept before a restart whose state did not learn them: passed over
    // when read again.
    QList<JournalEntry> keptBefore;
    int untoldBefore = 0; // kept before a restart, not told yet: the start summary counts them
    QList<QByteArray> untoldKeys;
    QStringList untoldSenders;
};

MailWatch::MailWatch(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_now = [this] { return m_clock.elapsed(); };
    m_minute.setInterval(kMinuteMs);
    connect(&m_minute, &QTimer::timeout, this, &MailWatch::minuteTick);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &MailWatch::changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &MailWatch::changed);
}

MailWatch::~MailWatch()
{
    for (auto &folder : m_folders)
        saveState(*folder);
}

void MailWatch::stateChanged(Folder &folder)
{
    folder.stateChanged = true;
    if (folder.saveWaiting)
        return;
    folder.saveWaiting = true;
    const QString path = folder.path;
    QTimer::singleShot(kSaveStateMs, this, [this, path] {
        if (Folder *again = folderAt(path))
            saveState(*again);
    });
}

void MailWatch::saveState(Folder &folder)
{
    folder.saveWaiting = false;
    if (!folder.stateChanged)
        return;
    // The journal is emptied only once the state holds all it says; a Maildir's kept copies are
    // known in its state, an mbox's are left in the journal until a whole look passes them.
    if (saveWatchState(folder.statePath, folder.state)) {
        folder.stateChanged = false;
        folder.journal.reset(folder.keptBefore);
    }
}

void MailWatch::start()
{
    // Copies a service ended before its dialogs took them over: kept for the report, not lost.
    const QString incoming = incomingFolder();
    for (const QString &name : QDir(incoming).entryList({QStringLiteral("message-*")}, QDir::Files))
        takeOverMessageFile(incoming + QLatin1Char('/') + name, messageFileExtension());
    setFolders(readList(setting::WatchFolders), true);
    m_minute.start();
}

void MailWatch::rereadSettings()
{
    setFolders(readList(setting::WatchFolders), false);
}

void MailWatch::minuteTick()
{
    setFolders(readList(setting::WatchFolders), false);
    for (auto &folder : m_folders)
        watchPaths(*folder);
    lookAll();
}

QStringList MailWatch::folders() const
{
    QStringList paths;
    for (const auto &folder : m_folders)
        paths.append(folder->path);
    return paths;
}

void MailWatch::lookAll()
{
    for (auto &folder : m_folders)
        look(*folder, false);
    tellTroubles();
}

MailWatch::Folder *MailWatch::folderAt(const QString &path)
{
    for (auto &folder : m_folders) {
        if (folder->path == path)
            return folder.get();
    }
    return nullptr;
}

void MailWatch::setFolders(const QStringList &entries, bool atStart)
{
    // Read again only when it changed: the settings folder changes with every setting written.
    if (m_reading ? entries == m_readingEntries : entries == m_entries)
        return;
    m_reading = std::make_unique<WatchListReading>(entries, dataFolder());
    m_readingEntries = entries;
    m_takenUp = 0;
    m_readingAtStart = m_readingAtStart || atStart;
    continueReading();
}

void MailWatch::continueReading()
{
    // A long list is read a part at a time: the event loop is never held for long. Each
    // mailbox is taken up as soon as it is read, so that its mail is told meanwhile.
    const qint64 began = m_now();
    int steps = 0;
    while (m_reading && !m_reading->done()) {
        m_reading->step();
        const QStringList &accepted = m_reading->accepted();
        for (; m_takenUp < accepted.size(); ++m_takenUp)
            addFolder(accepted.at(m_takenUp), m_readingAtStart);
        if (++steps >= kListSliceSteps && m_now() - began >= kListSliceMs)
            return readLater();
    }
    if (!m_reading)
        return;
    const std::unique_ptr<WatchListReading> reading = std::move(m_reading);
    m_entries = m_readingEntries;
    m_readingAtStart = false;
    m_takenUp = 0;
    const QSet<QString> wanted(reading->accepted().cbegin(), reading->accepted().cend());
    std::erase_if(m_folders, [&](std::unique_ptr<Folder> &folder) {
        if (wanted.contains(folder->path))
            return false;
        // Its dialogs still close when their messages are read, should it come back.
        if (!folder->dialogs.isEmpty())
            m_leftDialogs.insert(folder->path, std::move(folder->dialogs));
        return true;
    });
    tellRefused(*reading);
    tellTroubles();
}

void MailWatch::readLater()
{
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_readScheduled = false;
        continueReading();
    });
}

bool MailWatch::reading() const
{
    return bool(m_reading);
}

void MailWatch::addFolder(const QString &path, bool atStart)
{
    if (folderAt(path))
        return;
    auto folder = std::make_unique<Folder>();
    folder->path = path;
    folder->statePath = watchStatePath(path);
    folder->state = loadWatchState(folder->statePath);
    folder->dialogs = m_leftDialogs.take(path);
    Folder &added = *folder;
    m_folders.push_back(std::move(folder));
    recover(added);
    watchPaths(added);
    // A folder added while the service runs has no missed mail: its state is new.
    look(added, atStart);
    tellKeptBefore(added);
}

void MailWatch::tellRefused(const WatchListReading &reading)
{
    QStringList lines;
    QSet<QString> refusedNow;
    bool news = reading.beyondLimit() > 0 && reading.beyondLimit() != m_beyondLimitTold;
    for (const RefusedEntry &refused : reading.refused()) {
        const QString line = QStringLiteral("%1: %2").arg(refused.entry, refused.reason);
        refusedNow.insert(line);
        news = news || !m_refusedTold.contains(line);
        lines.append(line);
    }
    m_refusedTold = refusedNow;
    m_beyondLimitTold = reading.beyondLimit();
    if (news)
        showWatchRefusals(lines, reading.beyondLimit(), kWatchFoldersLimit);
}

void MailWatch::tellTroubles()
{
    if (m_troubles.isEmpty() || reading())
        return;
    showWatchTroubles(std::exchange(m_troubles, {}));
}

void MailWatch::recover(Folder &folder)
{
    QFile file(watchJournalPath(folder.statePath));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString messages = messagesFolder() + QLatin1Char('/');
    const JournalRecovery recovery = recoverJournal(parseWatchJournal(file.readAll()), [&](const JournalEntry &entry) {
        struct stat status {};
        return ::lstat(QFile::encodeName(messages + entry.fileName).constData(), &status) == 0
               && quint64(status.st_dev) == entry.device && quint64(status.st_ino) == entry.inode;
    });
    file.close();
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
            folder.untoldSenders.append(keptSender(messages + entry.fileName));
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

void MailWatch::watchPaths(Folder &folder)
{
    QStringList paths;
    const QFileInfo info(folder.path);
    if (info.isDir()) {
        paths.append(folder.path); // new subfolders
        for (const QString &sub : maildirFolders(folder.path))
            paths << sub + QStringLiteral("/new") << sub + QStringLiteral("/cur");
    } else if (info.exists()) {
        // The file, and its folder for a dot-lock let go and a file replaced by a new one.
        paths << folder.path << info.absolutePath();
    } else {
        return;
    }
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    QStringList missing;
    for (const QString &path : std::as_const(paths)) {
        if (!watched.contains(path))
            missing.append(path);
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing); // a file system without inotify refuses: the minute looks
}

void MailWatch::changed(const QString &path)
{
    for (auto &folder : m_folders) {
        const QString parent = QFileInfo(folder->path).absolutePath();
        if (path == folder->path || path.startsWith(folder->path + QLatin1Char('/')) || path == parent)
            schedule(*folder);
    }
}

void MailWatch::schedule(Folder &folder)
{
    if (folder.scheduled)
        return;
    folder.scheduled = true;
    // Every change that arrived with this one is seen by one look.
    const QString path = folder.path;
    QTimer::singleShot(m_now() < folder.floodUntil ? kFloodSettleMs : kSettleMs, this, [this, path] {
        if (Folder *again = folderAt(path)) {
            again->scheduled = false;
            watchPaths(*again);
            look(*again, false);
        }
    });
}

void MailWatch::look(Folder &folder, bool atStart)
{
    struct stat status {};
    if (::stat(QFile::encodeName(folder.path).constData(), &status) != 0) {
        trouble(folder, errno == ENOENT ? QStringLiteral("it is not there (removed, or not mounted)")
                                        : errorText(errno));
        return;
    }
    if (S_ISDIR(status.st_mode))
        lookMaildir(folder, atStart);
    else if (S_ISREG(status.st_mode))
        lookMbox(folder, atStart);
    else
        trouble(folder, QStringLiteral("it is neither a Maildir nor an mbox file"));
}

void MailWatch::trouble(Folder &folder, const QString &reason)
{
    if (!folder.trouble.failed(reason))
        return;
    // The troubles of one look at the list, or of one minute's look, share one warning.
    m_troubles.append({folder.path, reason});
    if (!reading())
        QTimer::singleShot(0, this, &MailWatch::tellTroubles);
}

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
            closeKeeping(it.value());
        }
    }
    for (const QByteArray &key : std::as_const(done))
        folder.dialogs.remove(key);
}

void MailWatch::lookMbox(Folder &folder, bool atStart)
{
    atStart = atStart || folder.settlingSinceStart;
    const qint64 now = m_now();
    if (mailboxBeingWritten(folder.path)) {
        // Read once the writer lets go; its message may be half written now.
        folder.settle.locked(now);
        if (folder.settle.lockedTooLong(now))
            trouble(folder, QStringLiteral("a mail program has held its lock for more than %1 minutes")
                                .arg(kMailboxLockStaleSeconds / 60));
        lookAgain(folder, &Folder::lockRetry, kLockedRetryMs);
        return;
    }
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
    for (const MboxMessage &message : look.fresh) {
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
    // A last message not yet whole is read once the file has settled; mail that came while the
    // service was away stays in the start's summary.
    folder.settlingSinceStart = atStart && look.pending;
    if (look.pending)
        lookAgain(folder, &Folder::settleLook, MboxSettle::kSettleMs + kSettleMarginMs, atStart);
    if (!look.complete && unkept.isEmpty()) {
        const QString path = folder.path;
        QTimer::singleShot(0, this, [this, path, atStart] {
            if (Folder *again = folderAt(path))
                this->look(*again, atStart);
        });
    }
}

void MailWatch::lookAgain(Folder &folder, bool Folder::*waiting, int afterMs, bool atStart)
{
    if (folder.*waiting)
        return; // one look is waiting already: the changes meanwhile need no more
    folder.*waiting = true;
    const QString path = folder.path;
    QTimer::singleShot(afterMs, this, [this, path, waiting, atStart] {
        if (Folder *again = folderAt(path)) {
            again->*waiting = false;
            look(*again, atStart);
        }
    });
}

qsizetype MailWatch::announce(Folder &folder, const QString &label, QList<Found> found, bool atStart)
{
    if (found.isEmpty())
        return 0;
    // While quiet every message goes its own way through the request, which keeps and counts it.
    // The flood rule counts them all the same: a quiet time that ends in the middle of a flood
    // leaves the rest of it to the flood's summary, not to a dialog each.
    bool quiet = quietNow();
    const int limit = qMax(0, readGuardedNumber(setting::WatchBurst));
    const qint64 now = m_now();
    const int admitted = atStart ? 0 : folder.bursts[label].admit(now, int(found.size()), limit);
    // Once it is a flood, all of it goes into the summary.
    const bool flood = !atStart && admitted < found.size();
    const int own = flood ? 0 : admitted;
    QList<Folder::Opened> &lately = folder.lately[label];
    int summarised = 0;
    QStringList senders;
    const auto joinFlood = [&] {
        // A flood that began with a few dialogs: they join its summary, their messages kept.
        for (const Folder::Opened &opened : std::as_const(lately)) {
            if (opened.dialog && opened.at > now - kFloodWindowMs) {
                closeKeeping(opened.dialog);
                senders.append(opened.sender);
                ++summarised;
            }
        }
        lately.clear();
    };
    if (flood)
        folder.floodUntil = now + kFloodWindowMs;
    if (flood && !quiet)
        joinFlood();
    lately.removeIf([&](const Folder::Opened &opened) { return !opened.dialog || opened.at <= now - kFloodWindowMs; });
    qsizetype firstUnkept = found.size();
    QList<qsizetype> batch; // indices into found
    QList<QByteArray> batchTexts;
    qsizetype batchBytes = 0;
    QList<QByteArray> toldKeys;
    const auto keepBatch = [&] {
        if (batch.isEmpty())
            return true;
        QList<QByteArray> keys;
        for (const qsizetype i : std::as_const(batch))
            keys.append(found[i].key);
        const qsizetype kept = keepCopies(folder, keys, batchTexts).paths.size();
        toldKeys.append(keys.mid(0, kept));
        const bool whole = kept == batch.size();
        if (!whole)
            firstUnkept = batch[kept];
        batch.clear();
        batchTexts.clear();
        batchBytes = 0;
        return whole;
    };
    const auto openDialog = [&](const Found &message, const QString &path, const QString &sender) {
        QWidget *dialog = ClassNewMail::open({}, {}, {}, {}, {}, path, OptionArguments, {});
        folder.journal.told({message.key});
        qCInfo(watchLog).noquote() << "told" << 1 << label;
        if (dialog) {
            folder.dialogs.insert(message.key, dialog);
            lately.append({now, dialog, sender});
        }
    };
    for (qsizetype i = 0; i < found.size(); ++i) {
        Found &message = found[i];
        // Kept by a service killed before its state learnt it; its start summary told it.
        if (folder.keptBefore.removeIf([&](const JournalEntry &entry) { return entry.key == message.key; }) > 0)
            continue;
        if (!message.folder.isEmpty()) {
            const Reading reading = readMaildirMessage(message.folder, message.entry, message.text);
            if (reading == Reading::Gone) {
                // Gone before it could be read: a later look sees whether it moved on.
                folder.state.known.remove(message.key);
                continue;
            }
            if (reading == Reading::NoMessage)
                continue; // a link, a FIFO, a file it may not read: no mail, and not tried again
        }
        const QString sender = messageSender(message.text);
        if (i < own || quiet) {
            const KeptTexts kept = keepCopies(folder, {message.key}, {message.text});
            if (kept.paths.isEmpty()) {
                firstUnkept = i;
                break;
            }
            if (quiet) {
                if (ClassNewMail::keptWhileQuiet(kept.paths.first())) {
                    folder.journal.told({message.key});
                    qCInfo(watchLog).noquote() << "told" << 1 << label;
                    continue;
                }
                // The quiet time ended here: this message and the rest follow the flood rule.
                quiet = false;
                if (flood)
                    joinFlood();
            }
            if (i < own) {
                openDialog(message, kept.paths.first(), sender);
            } else {
                toldKeys.append(message.key);
                senders.append(sender);
            }
            continue;
        }
        batch.append(i);
        senders.append(sender);
        batchBytes += message.text.size();
        batchTexts.append(std::exchange(message.text, {}));
        if (batchBytes >= kKeepBatchBytes && !keepBatch())
            break;
    }
    if (firstUnkept == found.size())
        keepBatch();
    if (summarised + toldKeys.size() > 0) {
        showWatchSummary(summarised + int(toldKeys.size()), label, senders);
        folder.journal.told(toldKeys);
        qCInfo(watchLog).noquote() << "told" << toldKeys.size() << label;
    }
    // Not kept, so not known: found again once the data folder takes them.
    for (qsizetype i = firstUnkept; i < found.size(); ++i) {
        if (!found[i].folder.isEmpty())
            folder.state.known.remove(found[i].key);
    }
    return firstUnkept;
}

std::unique_ptr<MailWatch> startMailWatch()
{
    // One watching process per user, else each message would be announced by each.
    // Held while the watch lives: a service that ends its watch lets the next one take it up.
    // The options hold it for a moment while they write a new folder's first state.
    auto lock = std::make_unique<FileLock>(QFile::encodeName(watchLockPath()).toStdString(), kWatchLockWaitMs);
    if (!lock->held())
        return nullptr;
    auto watch = std::make_unique<MailWatch>();
    watch->m_lock = std::move(lock);
    watch->start();
    return watch;
}

} // namespace mailwick
