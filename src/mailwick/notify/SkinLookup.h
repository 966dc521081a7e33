#pragma once

// Which skin file a modern dialog uses. A skin is a folder in the skins folder; the skins
// folder itself holds the default files. A skin name finds the folder of exactly that name,
// else one whose name differs only in letter case. The lookup only names paths: loading them is the
// caller's business, and a caller with no path keeps its built-in picture or sound.

#include <QString>
#include <QStringList>

namespace mailwick {

enum class SkinFile {
    Background, // "background.bmp", request skin first
    Picture,    // "picture.ico", request skin first
    Sound,      // "sound.wav", automatic skin first
    Animation,  // "animation.gif", automatic skin first
    Character,  // "character.acs", automatic skin first
};

QString skinFileName(SkinFile file);

struct SkinNames {
    QString customSkin;   // CustomSkin: from the request, may be empty
    QString autoSkinName; // from the automatic rule; "-" when there is none
    bool autoSkinOn = false; // autoSkinCriterion is 0 or more
};

// "-" for a name that is empty once its blanks are trimmed, else the name.
QString skinNameOrDash(const QString &name);

// True when the name can name a skin folder: not "-", and neither "." nor ".." nor holding a
// path separator (names come from a sender's name, address or subject, and must not lead a
// message to files outside the skins folder). Trailing blanks do not count.
bool isSkinFolderName(const QString &name);

// The paths to try for the file, in order. Background and picture: the request skin, then
// the automatic skin when it is on, else the default file. Sound, animation and character:
// the automatic skin, the request skin, the default file. Names that name no folder are left
// out.
QStringList skinFileCandidates(SkinFile file, const SkinNames &names);

// The first candidate that exists (fileExists); empty when none does.
QString findSkinFile(SkinFile file, const SkinNames &names);

} // namespace mailwick
