#include "MessageRemoval.h"

#include "FileTests.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace mailwick {

RemovalResult removeMessageFile(const QString &path, const FileIdentity &seen)
{
    const QFileInfo file(fileSystemPath(path));
    const QByteArray folderName = QFile::encodeName(file.absolutePath());
    const QByteArray name = QFile::encodeName(file.fileName());
    if (name.isEmpty())
        return {Removal::Gone, 0};
    // The name is looked up and removed in one open folder, so a folder renamed or replaced
    // between the two cannot make the removal hit another file.
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return {errno == ENOENT || errno == ENOTDIR ? Removal::Gone : Removal::Failed, errno};
    RemovalResult result;
    const std::optional<FileIdentity> now = fileIdentityAt(folder, name);
    if (!now) {
        result = {errno == ENOENT ? Removal::Gone : Removal::Failed, errno};
    } else if (!sameFile(*now, seen)) {
        result = {Removal::Replaced, 0};
    } else if (::unlinkat(folder, name.constData(), 0) == 0) {
        result = {Removal::Removed, 0};
    } else {
        result = {errno == ENOENT ? Removal::Gone : Removal::Failed, errno};
    }
    ::close(folder);
    return result;
}

QString removalErrorText(const RemovalResult &result)
{
    return QString::fromLocal8Bit(std::strerror(result.error));
}

} // namespace mailwick
