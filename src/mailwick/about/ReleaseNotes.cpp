/*
 * Writes the notes compiled into the program's resources out to a file once, through a save file
 * that appears only on commit, and leaves any existing entry alone.
 */
#include "ReleaseNotes.h"

#include "Resources.h"
#include "records/FileTests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace mailwick {

QByteArray builtInReleaseNotes()
{
    initMailwickResources();
    QFile resource(QStringLiteral(":/CUSTOM/TXT.RELEASE.NOTES"));
    // A missing resource gives an empty array, which ensureReleaseNotes takes as failure.
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

bool ensureReleaseNotes(const QString &path)
{
    if (fileExists(path))
        return true;
    if (QFileInfo::exists(path))
        return false; // a folder or the like of that name: leave it alone
    QByteArray text = builtInReleaseNotes();
    if (text.isEmpty())
        return false;
    if (!text.endsWith('\n'))
        text.append('\n');
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    return file.commit();
}

} // namespace mailwick
