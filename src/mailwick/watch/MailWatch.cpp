#include "MailWatch.h"

#include "MailWatchFolder.h"
#include "WatchSnapshot.h"
#include "platform/FileLock.h"
#include "records/Folders.h"
#include "records/MessageFiles.h"
#include "request/MarkRead.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace mailwick {

// Each message told, as "told COUNT FOLDER": what a log or a test reads to see that each
// message was told once (QT_LOGGING_RULES="mailwick.watch.info=true").
Q_LOGGING_CATEGORY(watchLog, "mailwick.watch", QtWarningMsg)

namespace watching {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace watching

using watching::errorText;

namespace {

// A restore or a "mv" of many files comes as several events within milliseconds: one look sees
// them together.
constexpr int kSettleMs = 5;
// While a flood goes on, looks are fewer: each one lists, keeps and flushes the whole batch.
constexpr int kFloodSettleMs = 250;
// The longest the list's reading holds the event loop at one go, after a few entries that are
// always read together (a short list is read at once).
constexpr qint64 kListSliceMs = 20;
constexpr int kListSliceSteps = 8;
// Longer than the options hold the watch's lock to write a snapshot.
constexpr int kWatchLockWaitMs = 2000;
// A folder's state is written this long after its change, once the dialog it opened is drawn:
// its sync would hold the dialog back, and the journal tells a start what a kill left unsaved.
constexpr int kSaveStateMs = 100;

QString incomingFolder()
{
    return dataFolder() + QStringLiteral("/watched/incoming");
}

} // namespace

MailWatch::MailWatch(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_now = [this] { return m_clock.elapsed(); };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &MailWatch::changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &MailWatch::changed);
}

MailWatch::~MailWatch()
{
    setMarkRead(MailOrigin::Kind::Maildir, {});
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
    registerMarkRead();
    setFolders(readList(setting::WatchFolders), true);
}

void MailWatch::settingsChanged()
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
    countUnread();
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
