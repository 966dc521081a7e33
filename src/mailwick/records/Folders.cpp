#include "Folders.h"

#include <QDir>
#include <QFileInfo>

namespace mailwick {

QString programFolder()
{
    // /proc/self/exe works before (and without) a QCoreApplication.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString dataFolder()
{
    const QString home = qEnvironmentVariable("MAILWICK_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/mailwick"));
}

QString messagesFolder()
{
    return dataFolder() + QStringLiteral("/messages/");
}

QString facesFolder()
{
    return dataFolder() + QStringLiteral("/x-faces/");
}

QString skinsFolder()
{
    return dataFolder() + QStringLiteral("/skins/");
}

QString releaseNotesPath()
{
    return dataFolder() + QStringLiteral("/mailwick.txt");
}

} // namespace mailwick
