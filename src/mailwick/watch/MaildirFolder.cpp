#include "MaildirFolder.h"

#include <QDir>
#include <QFile>

#include <dirent.h>

namespace mailwick {

namespace {

bool isFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

// Names of a folder's plain entries, without "." ones; nothing when it cannot be read.
std::optional<QList<QByteArray>> entryNames(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type == DT_DIR)
            continue;
        names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

} // namespace

bool isMaildir(const QString &folder)
{
    return isFolder(folder + QStringLiteral("/new")) && isFolder(folder + QStringLiteral("/cur"));
}

QStringList maildirFolders(const QString &root)
{
    QStringList folders;
    if (isMaildir(root))
        folders.append(root);
    const QStringList subfolders =
        QDir(root).entryList({QStringLiteral(".?*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : subfolders) {
        const QString path = root + QLatin1Char('/') + name;
        if (isMaildir(path))
            folders.append(path);
    }
    return folders;
}

QByteArray maildirUnique(const QByteArray &fileName)
{
    const qsizetype colon = fileName.indexOf(':');
    return colon < 0 ? fileName : fileName.left(colon);
}

bool maildirHasFlag(const QByteArray &fileName, char flag)
{
    const qsizetype info = fileName.indexOf(":2,");
    return info >= 0 && fileName.indexOf(flag, info + 3) >= 0;
}

std::optional<QList<MaildirEntry>> listMaildir(const QString &folder)
{
    const std::optional<QList<QByteArray>> fresh = entryNames(folder + QStringLiteral("/new"));
    const std::optional<QList<QByteArray>> read = entryNames(folder + QStringLiteral("/cur"));
    if (!fresh || !read)
        return std::nullopt;
    QList<MaildirEntry> entries;
    entries.reserve(fresh->size() + read->size());
    for (const QByteArray &name : *fresh)
        entries.append({maildirUnique(name), name, false});
    for (const QByteArray &name : *read)
        entries.append({maildirUnique(name), name, true});
    return entries;
}

MessageFate maildirFate(const QList<MaildirEntry> &entries, const QByteArray &unique)
{
    for (const MaildirEntry &entry : entries) {
        if (entry.unique != unique)
            continue;
        return entry.inCur && maildirHasFlag(entry.fileName, 'S') ? MessageFate::Seen : MessageFate::Unread;
    }
    return MessageFate::Removed;
}

} // namespace mailwick
