#pragma once

// What changed in a folder since the last look, without looking at every file: inotify
// events gathered as they come and handed out on request, never waited for. A rescan then
// looks only at the files named, instead of asking the file system about each one.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace mailwick {

class FolderChanges {
public:
    // Starts watching; changes made from now on are reported.
    explicit FolderChanges(const QString &folder);
    ~FolderChanges();
    FolderChanges(const FolderChanges &) = delete;
    FolderChanges &operator=(const FolderChanges &) = delete;

    // The names of the entries created, written, touched, renamed or removed since the last
    // call (or since the watch began), and forgets them. Nothing when that is not known: the
    // folder cannot be watched (a network file system, no inotify), events were lost, or the
    // folder itself was moved or removed; then every file has to be looked at, and the watch
    // starts again on the folder the path names now.
    std::optional<QSet<QByteArray>> take();

    // Whether the watch sees every change: false for a folder on a file system that other
    // machines write to (NFS, SMB, a FUSE mount such as sshfs), whose changes made elsewhere
    // never reach this machine's watch. There, a change seen is a change, but nothing seen
    // proves nothing.
    bool seesEveryChange() const { return m_local; }

    // Called from the event loop as soon as a change is seen (the names are gathered for
    // take), so that a caller follows the folder without looking at it on a timer.
    void setChangeHandler(std::function<void()> handler);

private:
    void startWatch();
    void notifyChanges();
    void gather();

    QByteArray m_folder;
    int m_fd = -1;
    int m_watch = -1;
    bool m_lost = false;
    bool m_local = false;
    QSet<QByteArray> m_names;
    std::function<void()> m_changed;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace mailwick
