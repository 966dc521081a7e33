#include "FolderChanges.h"

#include "FolderWatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <utility>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace mailwick {

namespace {

// Every way a file's content, times or name can change; IN_MODIFY too, for a writer that has
// not closed the file yet when the scan comes.
constexpr uint32_t kEvents = IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

// File systems that other machines (or a program behind a FUSE mount) change without this
// kernel's inotify hearing of it.
bool sharedFileSystem(const char *path)
{
    struct statfs fs {};
    if (::statfs(path, &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x6B414653UL: // kAFS
    case 0x73757245UL: // Coda
    case 0x47504653UL: // GPFS
    case 0x0BD00BD0UL: // Lustre
    case 0x7461636FUL: // OCFS2
    case 0x01161970UL: // GFS2
        return true;
    default:
        return false;
    }
}

} // namespace

FolderChanges::FolderChanges(const QString &folder) : m_folder(QFile::encodeName(folder))
{
    startWatch();
}

FolderChanges::~FolderChanges()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderChanges::startWatch()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_watch = m_fd < 0 ? -1 : ::inotify_add_watch(m_fd, m_folder.constData(), kEvents);
    m_local = m_watch >= 0 && !sharedFileSystem(m_folder.constData());
    m_lost = false;
    m_names.clear();
    notifyChanges();
}

void FolderChanges::notifyChanges()
{
    m_notifier.reset();
    if (!m_changed || m_watch < 0)
        return; // without a watch, the next take() starts one
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        gather();
        m_changed();
    });
}

void FolderChanges::setChangeHandler(std::function<void()> handler)
{
    m_changed = std::move(handler);
    if (m_watch < 0 && m_changed) {
        // The folder may be there by now: watched from here on, and the next look is whole.
        startWatch();
        m_lost = m_watch >= 0;
        return;
    }
    notifyChanges();
}

void FolderChanges::gather()
{
    const bool read = readInotifyEvents(m_fd, [this](const inotify_event &event) {
        if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))
            m_lost = true;
        else if (event.len > 0)
            m_names.insert(QByteArray(event.name));
    });
    if (!read)
        m_lost = true;
    // A watch that is lost stays quiet until take() starts a new one.
    if (m_lost && m_notifier)
        m_notifier->setEnabled(false);
}

std::optional<QSet<QByteArray>> FolderChanges::take()
{
    if (m_watch < 0) {
        // Perhaps the folder is there now; what happened before is unknown either way.
        startWatch();
        return std::nullopt;
    }
    gather();
    if (m_lost) {
        // A fresh watch of the folder the path names now; this time, every file is looked at.
        startWatch();
        return std::nullopt;
    }
    return std::exchange(m_names, {});
}

} // namespace mailwick
