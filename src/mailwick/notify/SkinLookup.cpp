#include "SkinLookup.h"

#include "records/FileTests.h"
#include "records/Folders.h"
#include "records/TextHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace mailwick {

namespace {

// A request's skin name may carry the blank that stood before the next switch.
QString folderName(const QString &name)
{
    return trimTrailingBlanks(name);
}

// The folder of exactly that name, else one whose name differs only in letter case (names
// come from addresses and subjects in any case: "Ann@Example.ORG" finds "ann@example.org").
QString existingFolderName(const QString &name)
{
    const QString folder = folderName(name);
    if (QFileInfo(skinsFolder() + folder).isDir())
        return folder;
    const QStringList entries = QDir(skinsFolder()).entryList(
        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(folder, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return folder;
}

void addSkinCandidate(QStringList &candidates, const QString &name, const QString &fileName)
{
    if (isSkinFolderName(name))
        candidates.append(skinsFolder() + existingFolderName(name) + QLatin1Char('/') + fileName);
}

} // namespace

QString skinFileName(SkinFile file)
{
    switch (file) {
    case SkinFile::Background: return QStringLiteral("background.bmp");
    case SkinFile::Picture: return QStringLiteral("picture.ico");
    case SkinFile::Sound: return QStringLiteral("sound.wav");
    case SkinFile::Animation: return QStringLiteral("animation.gif");
    case SkinFile::Character: return QStringLiteral("character.acs");
    }
    return {};
}

QString skinNameOrDash(const QString &name)
{
    return trimBlanks(name).isEmpty() ? QStringLiteral("-") : name;
}

bool isSkinFolderName(const QString &name)
{
    const QString folder = folderName(name);
    return !folder.isEmpty() && folder != QLatin1String("-") && folder != QLatin1String(".")
        && folder != QLatin1String("..") && !folder.contains(QLatin1Char('/'))
        && !folder.contains(QLatin1Char('\\')) && !folder.contains(QChar(0));
}

QStringList skinFileCandidates(SkinFile file, const SkinNames &names)
{
    const QString fileName = skinFileName(file);
    const QString defaultFile = skinsFolder() + fileName;
    QStringList candidates;
    switch (file) {
    case SkinFile::Background:
    case SkinFile::Picture:
        addSkinCandidate(candidates, names.customSkin, fileName);
        // With the automatic skin on, a correspondent without a skin gets the built-in look,
        // not the default skin's.
        if (names.autoSkinOn)
            addSkinCandidate(candidates, names.autoSkinName, fileName);
        else
            candidates.append(defaultFile);
        break;
    case SkinFile::Sound:
    case SkinFile::Animation:
    case SkinFile::Character:
        addSkinCandidate(candidates, names.autoSkinName, fileName);
        addSkinCandidate(candidates, names.customSkin, fileName);
        candidates.append(defaultFile);
        break;
    }
    return candidates;
}

QString findSkinFile(SkinFile file, const SkinNames &names)
{
    for (const QString &candidate : skinFileCandidates(file, names)) {
        if (fileExists(candidate))
            return candidate;
    }
    return {};
}

} // namespace mailwick
