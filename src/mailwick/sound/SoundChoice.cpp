#include "SoundChoice.h"

#include "records/FileTests.h"
#include "settings/Settings.h"

namespace mailwick {

SoundChoice chooseSound(const QString &soundNotificationText, const QStringList &candidates)
{
    // Silence unless the SoundNotification text's whole-number part is positive; otherwise the
    // first existing candidate wave file, else the built-in sound.
    if (wholeNumberPart(soundNotificationText) <= 0)
        return {};
    for (const QString &candidate : candidates) {
        if (fileExists(candidate))
            return {SoundChoice::Kind::WaveFile, fileSystemPath(candidate)};
    }
    return {SoundChoice::Kind::BuiltIn, {}};
}

} // namespace mailwick
