/*
 * Gives the byte paths from FolderPaths as QString, decoded with the file-name encoding. The
 * subfolder paths call dataFolder again each time, so each one reflects the environment at that
 * moment.
 */
#include "Folders.h"

#include "FolderPaths.h"

#include <QFile>

namespace mailwick {

QString programFolder()
{
    return QFile::decodeName(programFolderPath().c_str());
}

QString dataFolder()
{
    return QFile::decodeName(dataFolderPath().c_str());
}

QString messagesFolder()
{
    // dataFolder has no trailing slash, so a single "/" joins the parts.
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
