#pragma once

// The watched mail folders of the resident service: each new message of a watched Maildir or
// mbox is announced once, through the same request as a mail filter's, with a copy of its
// own; the user's mailbox is only ever read. inotify brings new mail at once; a look each
// minute finds it on file systems without inotify and tries folders that could not be read.

#include "WatchList.h"
#include "WatchState.h"
#include "records/MessageFiles.h"
#include "WatchSummary.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFile;

namespace mailwick {

class FileLock;

class MailWatch : public QObject {
    Q_OBJECT
public:
    explicit MailWatch(QObject *parent = nullptr);
    ~MailWatch() override;

    // Takes the folders of the WatchFolders setting and looks at each: mail that arrived while
    // the service did not run is announced in one summary per folder.
    void start();
    // The minute's look: the setting read again, every folder looked at, lost watches set anew.
    // Its owner calls it on the minute it keeps (the resident service's scan).
    void minuteTick();
    // Every folder looked at now, as a change would have it.
    void lookAll();
    // The folders watched now, as the setting names them (cleaned).
    QStringList folders() const;
    // Where the two seconds of a flood are counted from: milliseconds of a steady clock.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }
    // How much of an mbox's new mail one look reads at most: a larger step is read a part at a
    // time, each part ending with whole messages, the next part at once after it.
    void setMboxPartBytes(qint64 bytes) { m_mboxPartBytes = bytes; }
    // The list is being read or its folders taken up, a part at each turn of the event loop.
    bool reading() const;

    // The unread messages of the watched Maildirs (their Maildir++ subfolders too): files in
    // new/, and in cur/ without the seen flag, as the last look listed them. None while no
    // Maildir is watched; an mbox counts nothing.
    std::optional<int> unreadCount() const { return m_unread; }
    // Every unread message of the watched Maildirs marked read; how many were, and the reasons
    // of those that could not be (a few).
    int markAllRead(QStringList *problems);

signals:
    // The unread count changed.
    void unreadChanged();

public slots:
    // The WatchFolders setting read again: folders added or removed in the options are taken
    // up at once, not at the next minute.
    void settingsChanged();

private:
    struct Folder;
    // The folder watched at the path, if it still is: a later look finds it again by its path.
    Folder *folderAt(const QString &path);
    void setFolders(const QStringList &entries, bool atStart);
    void continueReading();
    void readLater();
    void addFolder(const QString &path, bool atStart);
    void tellRefused(const WatchListReading &reading);
    void tellTroubles();
    void watchPaths(Folder &folder);
    void schedule(Folder &folder);
    void look(Folder &folder, bool atStart);
    void lookMaildir(Folder &folder, bool atStart);
    void lookMbox(Folder &folder, bool atStart);
    // Whether a writer holds the mbox's lock: then a look follows once it lets go.
    bool mboxLocked(Folder &folder, qint64 now);
    // The next look at an mbox: once its last message settled, or at once for its next part.
    void lookMboxAgain(Folder &folder, const MboxLook &look, bool allKept, bool atStart);
    // One look at the folder after afterMs, unless one waits already (the flag tells).
    void lookAgain(Folder &folder, bool Folder::*waiting, int afterMs, bool atStart = false);
    void trouble(Folder &folder, const QString &reason);
    struct Found {
        QByteArray key;  // the dialog's key: "subfolder/unique", or the mbox message's identity
        QByteArray text; // an mbox's message; a Maildir's is read from its file when needed
        QString folder;  // the Maildir (sub)folder that holds it, for a Maildir message
        MaildirEntry entry;
        qint64 offset = -1; // where an mbox message starts
        QString file = {};  // a Maildir message's file, where it was read (new/ or cur/)
    };
    // Keeps and tells the messages in order; how many of them are done. The rest could not be
    // kept: a Maildir's are not known, an mbox is read again from the first of them.
    qsizetype announce(Folder &folder, const QString &label, QList<Found> found, bool atStart);
    class Announcement;
    // An mbox's new messages read and announced a part at a time; the keys of those not kept.
    QList<QByteArray> tellMboxMessages(Folder &folder, QFile &file, const QList<MboxMessage> &fresh, bool atStart);
    // The journal's entries of a service that ended before its state learnt them.
    void recover(Folder &folder);
    // The start summary of what was kept before a restart but not told.
    void tellKeptBefore(Folder &folder);
    // Copies kept in the messages folder, each named only once the journal holds it.
    KeptTexts keepCopies(Folder &folder, const QList<QByteArray> &keys, const QList<QByteArray> &texts);
    // Told once while the data folder cannot take messages, again only after it took some.
    void cannotKeep(int error);
    // The folder's state written a moment later, after what this look opened is drawn.
    void stateChanged(Folder &folder);
    void saveState(Folder &folder);
    void closeReadDialogs(Folder &folder, const QByteArray &subfolder, const QList<MaildirEntry> &entries);
    // The unread count summed again over the folders; told when it changed.
    void countUnread();
    // Mark as Read of a watched Maildir's message, while this watch runs.
    void registerMarkRead();
    void changed(const QString &path);

    std::vector<std::unique_ptr<Folder>> m_folders;
    QFileSystemWatcher m_watcher;
    TroubleNotice m_keepTrouble;
    QElapsedTimer m_clock;
    std::function<qint64()> m_now;
    qint64 m_mboxPartBytes = 64 * 1024 * 1024;

    // The list's reading, and what it told.
    QStringList m_entries; // as last read whole
    std::unique_ptr<WatchListReading> m_reading;
    QStringList m_readingEntries;
    bool m_readingAtStart = false;
    qsizetype m_takenUp = 0; // of the reading's accepted paths
    bool m_readScheduled = false;
    QSet<QString> m_refusedTold;
    qsizetype m_beyondLimitTold = 0;
    QList<WatchTrouble> m_troubles; // not told yet
    // Dialogs of folders that left the list, by folder.
    QHash<QString, QHash<QByteArray, QPointer<QWidget>>> m_leftDialogs;
    std::unique_ptr<FileLock> m_lock;
    std::optional<int> m_unread;
    friend std::unique_ptr<MailWatch> startMailWatch();
};

// The service's watch, when folders are set and no other process of the user watches them.
std::unique_ptr<MailWatch> startMailWatch();

} // namespace mailwick
