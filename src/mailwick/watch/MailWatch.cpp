#include "MailWatch.h"

#include "MboxFile.h"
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

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

namespace {

constexpr int kMinuteMs = 60 * 1000;
constexpr int kLockedRetryMs = 1000;
// How much of a rewritten mbox's end is read to find where its last whole message ends.
constexpr qint64 kMboxRereadTail = 4 * 1024 * 1024;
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

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString incomingFolder()
{
    return dataFolder() + QStringLiteral("/watched/incoming");
}

// The copy a dialog takes over, in the data folder; empty when it could not be written.
QString writeCopy(const QByteArray &text)
{
    const QString folder = incomingFolder();
    if (!QDir().mkpath(folder))
        return {};
    QByteArray name = QFile::encodeName(folder) + "/message-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    const bool written = writeAll(fd, text.constData(), size_t(text.size()));
    ::close(fd);
    if (!written) {
        ::unlink(name.constData());
        return {};
    }
    return QFile::decodeName(name);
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
    BurstCounter burst;
    TroubleNotice trouble;
    QHash<QByteArray, QPointer<QWidget>> dialogs;
    struct Opened {
        qint64 at;
        QPointer<QWidget> dialog;
    };
    QList<Opened> lately; // dialogs of the last two seconds, which a flood takes into its summary
    bool scheduled = false;
    qint64 floodUntil = -1; // a flood was seen; until then changes are gathered for longer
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

MailWatch::~MailWatch() = default;

void MailWatch::start()
{
    // Copies a service ended before its dialogs took them over: kept for the report, not lost.
    const QString incoming = incomingFolder();
    for (const QString &name : QDir(incoming).entryList({QStringLiteral("message-*")}, QDir::Files))
        takeOverMessageFile(incoming + QLatin1Char('/') + name, messageFileExtension());
    setFolders(readList(setting::WatchFolders), true);
    m_minute.start();
    // A folder added or removed in the options is taken up at once, not at the next minute.
    // The settings file is replaced whole on each write: its folder is what can be watched.
    const QString settingsFolder = QFileInfo(settingsFilePath()).absolutePath();
    QDir().mkpath(settingsFolder);
    m_settingsWatcher.addPath(settingsFolder);
    connect(&m_settingsWatcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { setFolders(readList(setting::WatchFolders), false); });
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
    watchPaths(added);
    // A folder added while the service runs has no missed mail: its state is new.
    look(added, atStart);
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
    // Written once the messages are kept or shown: a crash between the two tells a message
    // twice rather than never.
    if (firstLook || folder.state.known != knownBefore)
        saveWatchState(folder.statePath, folder.state);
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
    if (mailboxBeingWritten(folder.path)) {
        // Read once the writer lets go; its message may be half written now.
        const QString path = folder.path;
        QTimer::singleShot(kLockedRetryMs, this, [this, path] {
            if (Folder *again = folderAt(path))
                look(*again, false);
        });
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
    MboxLook look{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size), {}};
    if (state.stored && state.offset <= look.size) {
        const qint64 from = qMax<qint64>(0, state.offset - kMboxTailBytes);
        if (file.seek(from))
            look.tail = file.read(state.offset - from);
    }
    const MboxAction action = mboxAction(state, look);
    if (action == MboxAction::Nothing)
        return;
    QList<Found> found;
    qint64 end = look.size;
    bool more = false;
    // Read, not mapped: a mail program that cuts the file short while it is mapped would kill
    // the service with SIGBUS.
    if (action == MboxAction::ReadOn) {
        const qint64 base = state.offset;
        const qint64 waiting = look.size - base;
        // A large step (an archive appended at once) is read a part at a time, never whole.
        qint64 want = qMin(waiting, qMax<qint64>(1, m_mboxPartBytes));
        QByteArray data;
        MboxCut cut;
        for (;;) {
            data = file.seek(base) ? file.read(want) : QByteArray();
            cut = cutMbox(data, base);
            // A part cut short ends inside a message that may look whole: only what a next
            // "From " line closes counts.
            if (want < waiting && !cut.messages.isEmpty())
                cut.end = cut.messages.takeLast().offset;
            if (!cut.messages.isEmpty() || want >= waiting)
                break;
            want = qMin(waiting, want * 2); // one message larger than a part
        }
        end = cut.end;
        more = want < waiting && end > base;
        for (const MboxSpan &span : cut.messages)
            found.append({QByteArray::number(span.offset),
                          mboxMessageText(QByteArrayView(data).sliced(span.offset - base, span.length)), {}, {}});
    } else {
        // Seen for the first time or rewritten: all of it is known; only its end is wanted.
        const qint64 tailStart = qMax<qint64>(0, look.size - kMboxRereadTail);
        QByteArray tail;
        if (file.seek(tailStart))
            tail = file.read(look.size - tailStart);
        end = mboxWholeEnd(tail, tailStart, look.size);
    }
    state.stored = true;
    state.device = look.device;
    state.inode = look.inode;
    state.size = look.size;
    state.offset = end;
    const qint64 tailFrom = qMax<qint64>(0, end - kMboxTailBytes);
    state.tail.clear();
    if (file.seek(tailFrom))
        state.tail = file.read(end - tailFrom);
    if (!found.isEmpty())
        announce(folder, folder.path, std::move(found), atStart);
    saveWatchState(folder.statePath, state);
    if (more) {
        const QString path = folder.path;
        QTimer::singleShot(0, this, [this, path, atStart] {
            if (Folder *again = folderAt(path))
                this->look(*again, atStart);
        });
    }
}

void MailWatch::announce(Folder &folder, const QString &label, QList<Found> found, bool atStart)
{
    if (found.isEmpty())
        return;
    // While quiet every message goes its own way through the request, which keeps and counts it.
    const bool quiet = quietNow();
    const int limit = qMax(0, readGuardedNumber(setting::WatchBurst));
    const qint64 now = m_now();
    int own = quiet ? int(found.size()) : atStart ? 0 : folder.burst.admit(now, int(found.size()), limit);
    // Once it is a flood, all of it goes into the summary.
    if (own < found.size())
        own = 0;
    const QString extension = messageFileExtension();
    int summarised = 0;
    if (own == 0 && !atStart && !quiet) {
        folder.floodUntil = now + kFloodWindowMs;
        // A flood that began with a few dialogs: they join its summary, their messages kept.
        for (const Folder::Opened &opened : std::as_const(folder.lately)) {
            if (opened.dialog && opened.at > now - kFloodWindowMs) {
                closeKeeping(opened.dialog);
                ++summarised;
            }
        }
        folder.lately.clear();
    }
    folder.lately.removeIf([&](const Folder::Opened &opened) { return !opened.dialog || opened.at <= now - kFloodWindowMs; });
    QList<QByteArray> toKeep;
    qsizetype toKeepBytes = 0;
    const auto keepBatch = [&] {
        summarised += int(keepMessageTexts(toKeep, extension).size());
        toKeep.clear();
        toKeepBytes = 0;
    };
    for (qsizetype i = 0; i < found.size(); ++i) {
        Found &message = found[i];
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
        if (i < own) {
            const QString copy = writeCopy(message.text);
            if (!copy.isEmpty()) {
                QWidget *dialog = ClassNewMail::open({}, {}, {}, {}, {}, copy, OptionArguments, {});
                if (dialog) {
                    folder.dialogs.insert(message.key, dialog);
                    if (!quiet)
                        folder.lately.append({now, dialog});
                }
                continue;
            }
        }
        toKeepBytes += message.text.size();
        toKeep.append(std::exchange(message.text, {}));
        if (toKeepBytes >= kKeepBatchBytes)
            keepBatch();
    }
    keepBatch();
    if (summarised > 0)
        showWatchSummary(summarised, label);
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
