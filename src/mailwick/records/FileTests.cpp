#include "FileTests.h"

#include "TextHelpers.h"

#include <QFileInfo>

namespace mailwick {

QString fileSystemPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.left(slash + 1) + trimTrailingBlanks(path.mid(slash + 1));
}

bool fileExists(const QString &path)
{
    if (path.size() < 5)
        return false;
    // Regular files only: reading a FIFO or a device named in a request would hang or never end.
    return QFileInfo(fileSystemPath(path)).isFile();
}

bool folderHasEntries(const QString &folderPath)
{
    return !folderPath.isEmpty() && QFileInfo(folderPath).isDir();
}

} // namespace mailwick
