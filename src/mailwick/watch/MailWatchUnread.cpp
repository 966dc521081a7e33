// The unread count of the watched Maildirs, and their messages marked read by the user's hand
// (Mark as Read in a dialog, Mark All as Read in the icon's menu).

#include "MailWatchFolder.h"
#include "MaildirMark.h"
#include "request/MarkRead.h"

#include <QFileInfo>

namespace mailwick {

namespace {

constexpr int kProblemsKept = 5;

} // namespace

void MailWatch::countUnread()
{
    std::optional<int> total;
    for (const auto &folder : m_folders) {
        if (folder->unread >= 0)
            total = total.value_or(0) + folder->unread;
    }
    if (total != m_unread) {
        m_unread = total;
        emit unreadChanged();
    }
}

void MailWatch::registerMarkRead()
{
    setMarkRead(MailOrigin::Kind::Maildir, [this](const MailOrigin &origin, QString *problem) {
        if (!markMaildirMessageRead(origin.path, problem))
            return false;
        // Counted again at once, also where no inotify tells of the rename.
        for (auto &folder : m_folders) {
            if (origin.path.startsWith(folder->path + QLatin1Char('/')))
                schedule(*folder);
        }
        return true;
    });
}

int MailWatch::markAllRead(QStringList *problems)
{
    int marked = 0;
    for (auto &folder : m_folders) {
        if (!QFileInfo(folder->path).isDir())
            continue;
        for (const QString &sub : maildirFolders(folder->path)) {
            const std::optional<QList<MaildirEntry>> entries = listMaildir(sub);
            if (!entries)
                continue;
            for (const MaildirEntry &entry : *entries) {
                if (entry.inCur && maildirHasFlag(entry.fileName, 'S'))
                    continue;
                const QString path = sub + (entry.inCur ? QStringLiteral("/cur/") : QStringLiteral("/new/"))
                                     + QFile::decodeName(entry.fileName);
                QString problem;
                if (markMaildirMessageRead(path, &problem))
                    ++marked;
                else if (problems && problems->size() < kProblemsKept)
                    problems->append(problem);
            }
        }
        schedule(*folder);
    }
    return marked;
}

} // namespace mailwick
