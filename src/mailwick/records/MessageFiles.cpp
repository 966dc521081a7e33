#include "MessageFiles.h"

#include "FileCopy.h"
#include "FileTests.h"
#include "Folders.h"
#include "MessageRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

namespace {

// The numbers n of the names "message_" + n + suffix in the folder, written as the numbering
// writes them (no sign, no leading zero), sorted. One listing of the folder. A name that
// differs only in letter case takes its number too: two such files would be one message to
// every reader that ignores case.
std::vector<qint64> takenNumbers(const QByteArray &folder, const QByteArray &suffix)
{
    std::vector<qint64> numbers;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return numbers;
    constexpr QByteArrayView prefix("message_");
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name.size() <= prefix.size() + suffix.size()
            || qstrnicmp(name.data(), prefix.data(), size_t(prefix.size())) != 0
            || qstrnicmp(name.data() + name.size() - suffix.size(), suffix.constData(), size_t(suffix.size())) != 0)
            continue;
        const QByteArrayView digits = name.sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 10 || digits[0] == '0')
            continue;
        qint64 n = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                n = -1;
                break;
            }
            n = n * 10 + (c - '0');
        }
        if (n > 0)
            numbers.push_back(n);
    }
    ::closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The free names folder + "message_" + n + suffix, n counting from 1, each given in turn to a
// claim that makes the name exclusively (failing with EEXIST when it is taken). The folder is
// listed once rather than probed number by number, which would cost one open() per kept
// message; a name another process takes after the listing is skipped on EEXIST.
class NumberedNames {
public:
    NumberedNames(const QString &folder, const QString &suffix)
        : m_folder(folder), m_suffix(suffix),
          m_taken(takenNumbers(QFile::encodeName(folder), QFile::encodeName(suffix)))
    {
    }

    // Claims the next free name; returns what claim returned (or -1), with the path, which is
    // empty when no name could be claimed.
    template <typename Claim>
    int claim(QString &path, Claim claim)
    {
        while (!(path = next()).isEmpty()) {
            const QByteArray name = QFile::encodeName(path);
            int result;
            do {
                result = claim(name);
            } while (result < 0 && errno == EINTR);
            if (result >= 0)
                return result;
            if (errno != EEXIST)
                break;
        }
        path.clear();
        return -1;
    }

    // The next name free by the listing, not claimed; empty when the numbers ran out.
    QString next()
    {
        while (++m_number < (qint64(1) << 31)) {
            while (m_next < m_taken.size() && m_taken[m_next] < m_number)
                ++m_next;
            if (m_next < m_taken.size() && m_taken[m_next] == m_number)
                continue;
            return m_folder + QStringLiteral("message_") + QString::number(m_number) + m_suffix;
        }
        return {};
    }

private:
    QString m_folder;
    QString m_suffix;
    std::vector<qint64> m_taken;
    size_t m_next = 0; // the first taken number not below m_number
    qint64 m_number = 0;
};

// The first free name of the folder, given to claim.
template <typename Claim>
int claimNumberedName(const QString &folder, const QString &suffix, QString &path, Claim claim)
{
    return NumberedNames(folder, suffix).claim(path, claim);
}

int createNumberedFile(const QString &folder, const QString &suffix, QString &path)
{
    return claimNumberedName(folder, suffix, path, [](const QByteArray &name) {
        return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    });
}

// A file in the folder that has no name yet, so a process killed while filling it leaves
// nothing behind; where the file system has no such files, a hidden named one.
struct UnnamedFile {
    int fd = -1;
    QByteArray hiddenName; // set for the fallback only
};

UnnamedFile createUnnamedFile(const QByteArray &folder)
{
    UnnamedFile file;
    file.fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file.fd >= 0)
        return file;
    file.hiddenName = folder + ".message-XXXXXX";
    file.fd = ::mkostemp(file.hiddenName.data(), O_CLOEXEC);
    if (file.fd < 0)
        file.hiddenName.clear();
    return file;
}

// Gives the filled file its name; fails with EEXIST, like an exclusive create, when the name
// is taken.
int nameFile(const UnnamedFile &file, const QByteArray &name)
{
    if (!file.hiddenName.isEmpty())
        return ::link(file.hiddenName.constData(), name.constData());
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
}

void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Names a filled unnamed file as the first free message of the folder and closes it; its
// path, with its identity in named when given, or empty when it was not filled or could not
// be named or closed, and then nothing of it is left. Its name is on the disk when this
// returns, so an original may go after it.
QString nameAndClose(const UnnamedFile &file, bool filled, const QString &folder,
                     const QString &extension, FileIdentity *named)
{
    QString target;
    if (filled)
        claimNumberedName(folder, QLatin1Char('.') + usableMessageExtension(extension), target,
                          [&](const QByteArray &name) { return nameFile(file, name); });
    // Taken from the open file: the very file that was named.
    const std::optional<FileIdentity> identity =
        target.isEmpty() ? std::nullopt : fileIdentityOf(file.fd, QFile::encodeName(QFileInfo(target).fileName()));
    const bool closed = ::close(file.fd) == 0;
    if (!file.hiddenName.isEmpty())
        ::unlink(file.hiddenName.constData());
    if (target.isEmpty())
        return {};
    if (!closed || !identity) {
        if (identity)
            (void)removeMessageFile(target, *identity); // a copy nobody has seen yet
        return {};
    }
    syncFolder(QFile::encodeName(folder));
    if (named)
        *named = *identity;
    return target;
}

bool ensureFolder(const QString &folder)
{
    return folderHasEntries(folder) || QDir().mkpath(folder);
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

QString takeOverMessageFile(const QString &path, const QString &extension, FileIdentity *taken)
{
    const QString folder = messagesFolder();
    if (!ensureFolder(folder))
        return path;
    if (!fileExists(path) || isInMessagesFolder(path))
        return path;

    // A link is left where it is, and so is what it points at: copying through it would put
    // any file the link names (a key, a password file) into the messages folder, and the
    // delete would remove the link the mail program made. The notification still shows.
    const QByteArray sourceName = QFile::encodeName(fileSystemPath(path));
    const int sourceFd = ::open(sourceName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (sourceFd < 0)
        return path;
    // The original goes only while it is still the file copied: a filter that saves its next
    // message under the same name meanwhile keeps it.
    const std::optional<FileIdentity> original = fileIdentityOf(sourceFd, {});
    QFile source(fileSystemPath(path));
    if (!original || !source.open(sourceFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(sourceFd);
        return path;
    }
    // The copy is made without a name and named only when whole, so a process killed in the
    // middle leaves the original and no partial message.
    const QByteArray folderName = QFile::encodeName(folder);
    const UnnamedFile copy = createUnnamedFile(folderName);
    if (copy.fd < 0)
        return path;
    const bool copied = copyRest(source, copy.fd) && ::fsync(copy.fd) == 0;
    source.close();
    const QString target = nameAndClose(copy, copied, folder, extension, taken);
    if (target.isEmpty())
        return path;
    // A failed delete leaves a duplicate; the dialog goes on with the copy either way.
    (void)removeMessageFile(path, *original);
    return target;
}

QString keepMessageText(const QByteArray &content, const QString &extension)
{
    const QString folder = messagesFolder();
    if (!ensureFolder(folder))
        return {};
    const QByteArray folderName = QFile::encodeName(folder);
    const UnnamedFile file = createUnnamedFile(folderName);
    if (file.fd < 0)
        return {};
    const bool written = writeAll(file.fd, content.constData(), size_t(content.size())) && ::fsync(file.fd) == 0;
    return nameAndClose(file, written, folder, extension, nullptr);
}

QStringList keepMessageTexts(const QList<QByteArray> &contents, const QString &extension)
{
    QStringList kept;
    const QString folder = messagesFolder();
    if (contents.isEmpty() || !ensureFolder(folder))
        return kept;
    const QByteArray folderName = QFile::encodeName(folder);
    // Numbers go on from the last one named; one another process took meanwhile is skipped.
    NumberedNames names(folder, QLatin1Char('.') + usableMessageExtension(extension));
    for (const QByteArray &content : contents) {
        const UnnamedFile file = createUnnamedFile(folderName);
        if (file.fd < 0)
            break;
        bool usable = writeAll(file.fd, content.constData(), size_t(content.size()));
        QString target;
        if (usable)
            usable = names.claim(target, [&](const QByteArray &name) { return nameFile(file, name); }) >= 0;
        const bool closed = ::close(file.fd) == 0;
        if (!file.hiddenName.isEmpty())
            ::unlink(file.hiddenName.constData());
        if (!target.isEmpty() && closed)
            kept.append(target);
        else if (!target.isEmpty())
            QFile::remove(target); // named, then failed: nobody has seen it
        if (!usable)
            break;
    }
    // Once for all of them: the files' contents, then their names.
    const int folderFd = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::syncfs(folderFd);
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return kept;
}

namespace {

// One group of texts written into unnamed files, each with the name it is to take.
struct WrittenGroup {
    std::vector<UnnamedFile> files;
    QList<NamedCopy> planned;
    int error = 0; // of the text that could not be written; the rest of the group was not tried
};

WrittenGroup writeGroup(const QByteArray &folderName, NumberedNames &names, const QList<QByteArray> &contents,
                        qsizetype first, qsizetype end)
{
    WrittenGroup group;
    for (qsizetype i = first; i < end; ++i) {
        UnnamedFile file = createUnnamedFile(folderName);
        struct stat status {};
        if (file.fd >= 0 && writeAll(file.fd, contents[i].constData(), size_t(contents[i].size()))
            && ::fstat(file.fd, &status) == 0) {
            const QString path = names.next();
            if (!path.isEmpty()) {
                group.files.push_back(file);
                group.planned.append({path, quint64(status.st_dev), quint64(status.st_ino)});
                continue;
            }
        }
        group.error = errno ? errno : EIO;
        if (file.fd >= 0) {
            ::close(file.fd);
            if (!file.hiddenName.isEmpty())
                ::unlink(file.hiddenName.constData());
        }
        break;
    }
    return group;
}

// Gives a written file the name announced for it, or, taken by another process since the
// listing, the next name, announced first; false (the error in error) when none could be had.
bool nameCopy(const UnnamedFile &file, NamedCopy &copy, NumberedNames &names, const BeforeNaming &beforeNaming,
              int &error)
{
    for (;;) {
        const QByteArray name = QFile::encodeName(copy.path);
        int result;
        do {
            result = nameFile(file, name);
        } while (result < 0 && errno == EINTR);
        if (result == 0)
            return true;
        if (errno != EEXIST || (copy.path = names.next()).isEmpty() || !beforeNaming({copy})) {
            error = errno ? errno : EIO;
            return false;
        }
    }
}

// Names a written group's files in order, once beforeNaming has them; the rest stays unnamed
// once one fails, so that the kept ones are the first ones. False when not all were kept.
bool nameGroup(const WrittenGroup &group, NumberedNames &names, const BeforeNaming &beforeNaming, bool fewFiles,
               KeptTexts &kept)
{
    bool whole = true;
    bool announced = !group.planned.isEmpty() && beforeNaming(group.planned);
    if (!announced && !group.planned.isEmpty()) {
        kept.error = errno ? errno : EIO;
        whole = false;
    }
    for (size_t i = 0; i < group.files.size(); ++i) {
        const UnnamedFile &file = group.files[i];
        NamedCopy copy = group.planned[qsizetype(i)];
        const bool named = announced && nameCopy(file, copy, names, beforeNaming, kept.error);
        // Its contents: the folder's sync afterwards holds its name.
        if (named && fewFiles)
            ::fdatasync(file.fd);
        const bool closed = ::close(file.fd) == 0;
        if (!file.hiddenName.isEmpty())
            ::unlink(file.hiddenName.constData());
        if (named && closed) {
            kept.paths.append(copy.path);
            continue;
        }
        if (named)
            QFile::remove(copy.path); // named, then failed: nobody has seen it
        if (!kept.error)
            kept.error = EIO;
        whole = false;
        announced = false;
    }
    return whole;
}

} // namespace

KeptTexts keepMessageTexts(const QList<QByteArray> &contents, const QString &extension,
                           const BeforeNaming &beforeNaming)
{
    KeptTexts kept;
    errno = 0;
    const QString folder = messagesFolder();
    if (contents.isEmpty())
        return kept;
    if (!ensureFolder(folder)) {
        kept.error = errno ? errno : EACCES;
        return kept;
    }
    const QByteArray folderName = QFile::encodeName(folder);
    NumberedNames names(folder, QLatin1Char('.') + usableMessageExtension(extension));
    // Written in groups, each group's names announced with one sync: not one sync per message.
    constexpr qsizetype kGroup = 256;
    // A few files are flushed each on its own: a sync of the whole file system waits for
    // whatever else is being written on it.
    const bool fewFiles = contents.size() <= 8;
    bool failed = false;
    for (qsizetype first = 0; first < contents.size() && !failed; first += kGroup) {
        const WrittenGroup group =
            writeGroup(folderName, names, contents, first, qMin(contents.size(), first + kGroup));
        if (group.error) {
            kept.error = group.error;
            failed = true;
        }
        if (!nameGroup(group, names, beforeNaming, fewFiles, kept))
            failed = true;
    }
    const int folderFd = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        if (!fewFiles)
            ::syncfs(folderFd);
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return kept;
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
