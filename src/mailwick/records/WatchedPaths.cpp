/*
 * Turns list entries into mailboxes that can be compared and finds overlaps between them.
 * watchedPathOf makes an entry an absolute, clean path, and resolveMailbox resolves its links and
 * collects the new/ folders a watch would read. overlapRefusal compares that mailbox with the
 * listed ones and with the data folder, and returns the first conflict as the end of a sentence.
 */
#include "WatchedPaths.h"

#include <QDir>
#include <QFileInfo>

namespace mailwick {

namespace {

bool isMaildirFolder(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/new")).isDir() && QFileInfo(folder + QStringLiteral("/cur")).isDir();
}

// The path itself or a path below it.
bool within(const QString &path, const QString &folder)
{
    // Adding the "/" keeps "/a/bc" from counting as within "/a/b". A folder that already ends in
    // "/", such as the root, is used as it is.
    return !folder.isEmpty()
           && (path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString watchedPathOf(const QString &entry)
{
    // Example: " Mail/../box " is trimmed to "Mail/../box", which is relative, so it is joined to
    // the home folder and cleaned to the home path + "/box". An empty entry gives the empty path.
    QString given = QDir::fromNativeSeparators(entry.trimmed());
    if (given == QLatin1String("~") || given.startsWith(QLatin1String("~/")))
        given = QDir::homePath() + given.mid(1);
    else if (!given.isEmpty() && QDir::isRelativePath(given))
        given = QDir::homePath() + QLatin1Char('/') + given;
    return given.isEmpty() ? QString() : QDir::cleanPath(given);
}

ResolvedMailbox resolveMailbox(const QString &path)
{
    // canonicalFilePath is empty when nothing is there; such a mailbox reads nothing and
    // overlapRefusal never refuses it.
    ResolvedMailbox mailbox{path, QFileInfo(path).canonicalFilePath(), {}};
    if (mailbox.real.isEmpty())
        return mailbox;
    if (!QFileInfo(mailbox.real).isDir()) {
        mailbox.reads.append(mailbox.real);
        return mailbox;
    }
    // As the watch reads a Maildir: its own new/ and those of its ".Name" subfolders.
    QStringList maildirs;
    if (isMaildirFolder(mailbox.real))
        maildirs.append(mailbox.real);
    const QStringList subfolders = QDir(mailbox.real).entryList({QStringLiteral(".?*")},
                                                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : subfolders) {
        if (isMaildirFolder(mailbox.real + QLatin1Char('/') + name))
            maildirs.append(mailbox.real + QLatin1Char('/') + name);
    }
    for (const QString &maildir : std::as_const(maildirs)) {
        const QString reads = QFileInfo(maildir + QStringLiteral("/new")).canonicalFilePath();
        // Each canonical new/ folder is kept once, even when two Maildirs lead to it through
        // links.
        if (!reads.isEmpty() && !mailbox.reads.contains(reads))
            mailbox.reads.append(reads);
    }
    return mailbox;
}

QString overlapRefusal(const ResolvedMailbox &mailbox, const QList<ResolvedMailbox> &listed, const QString &dataFolder)
{
    if (mailbox.real.isEmpty())
        return {};
    const QString data = QFileInfo(dataFolder).canonicalFilePath();
    if (!data.isEmpty()) {
        // The mailbox's own real path is tested as well, so an mbox file inside the data folder is
        // refused too.
        for (const QString &read : mailbox.reads + QStringList{mailbox.real}) {
            if (within(read, data))
                return QStringLiteral("it leads into Mailwick's own data folder (%1), whose copies it would tell again")
                    .arg(shown(data));
        }
    }
    for (const ResolvedMailbox &other : listed) {
        if (other.real.isEmpty())
            continue;
        if (other.real == mailbox.real)
            return QStringLiteral("it is the same mailbox as %1, which is listed already").arg(shown(other.path));
        // Apart from an identical real path, two entries conflict only when they read a common
        // new/ folder. Whether one lies within the other then chooses the wording, and the first
        // listed conflict gives the reason.
        bool shared = false;
        for (const QString &read : mailbox.reads)
            shared = shared || other.reads.contains(read);
        if (!shared)
            continue;
        if (within(mailbox.real, other.real))
            return QStringLiteral("it is part of %1, which is listed already").arg(shown(other.path));
        if (within(other.real, mailbox.real))
            return QStringLiteral("it holds %1, which is listed already").arg(shown(other.path));
        return QStringLiteral("it reads the same mail as %1, which is listed already").arg(shown(other.path));
    }
    return {};
}

} // namespace mailwick
