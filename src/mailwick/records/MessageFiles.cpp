#include "MessageFiles.h"

#include "FileTests.h"
#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace mailwick {

namespace {

// Opens folder + "message_" + n + suffix exclusively for the first n from 1 that is free.
// Returns the descriptor (or -1) and the path.
int createNumberedFile(const QString &folder, const QString &suffix, QString &path)
{
    for (qint64 n = 1; n < (qint64(1) << 31); ++n) {
        path = folder + QStringLiteral("message_") + QString::number(n) + suffix;
        const QByteArray name = QFile::encodeName(path);
        int fd;
        do {
            fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    path.clear();
    return -1;
}

bool ensureFolder(const QString &folder)
{
    return FolderHasEntries(folder) || QDir().mkpath(folder);
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool copyInto(QFile &source, int fd)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(block.data(), block.size());
        if (got < 0)
            return false;
        if (got == 0)
            return ::fsync(fd) == 0;
        if (!writeAll(fd, block.constData(), got))
            return false;
    }
}

} // namespace

QString usableMessageExtension(const QString &extension)
{
    if (extension.isEmpty() || extension == QLatin1String("error")
        || extension.contains(QLatin1Char('/')) || extension.contains(QChar(0)))
        return QStringLiteral("MSG");
    return extension;
}

bool isInMessagesFolder(const QString &path)
{
    // Compared as real folders, so "//", "." and links in either path do not matter.
    const QString folder = QFileInfo(messagesFolder()).canonicalFilePath();
    const QString parent = QFileInfo(fileSystemPath(path)).absoluteDir().canonicalPath();
    if (folder.isEmpty() || parent.isEmpty())
        return false;
    return parent == folder || parent.startsWith(folder + QLatin1Char('/'));
}

QString takeOverMessageFile(const QString &path, const QString &extension)
{
    const QString folder = messagesFolder();
    if (!ensureFolder(folder))
        return path;
    if (!FileExists(path) || isInMessagesFolder(path))
        return path;

    // A link is left where it is, and so is what it points at: copying through it would put
    // any file the link names (a key, a password file) into the messages folder, and the
    // delete would remove the link the mail program made. The notification still shows.
    const QByteArray sourceName = QFile::encodeName(fileSystemPath(path));
    const int sourceFd = ::open(sourceName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (sourceFd < 0)
        return path;
    QFile source(fileSystemPath(path));
    if (!source.open(sourceFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(sourceFd);
        return path;
    }
    QString target;
    const int fd = createNumberedFile(folder, QLatin1Char('.') + usableMessageExtension(extension), target);
    if (fd < 0)
        return path;
    const bool copied = copyInto(source, fd);
    const bool closed = ::close(fd) == 0;
    source.close();
    if (!copied || !closed) {
        QFile::remove(target);
        return path;
    }
    // A failed delete leaves a duplicate; the dialog goes on with the copy either way.
    ::unlink(sourceName.constData());
    return target;
}

QString createFacePictureFile()
{
    const QString folder = facesFolder();
    if (!ensureFolder(folder))
        return {};
    QString path;
    const int fd = createNumberedFile(folder, QStringLiteral(".bmp"), path);
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

} // namespace mailwick
