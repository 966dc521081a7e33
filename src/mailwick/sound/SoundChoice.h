#pragma once

#include <QString>
#include <QStringList>

namespace mailwick {

// The sound a modern dialog plays when it opens.
struct SoundChoice {
    enum class Kind { Silence, WaveFile, BuiltIn };
    Kind kind = Kind::Silence;
    QString path; // the wave file, for Kind::WaveFile

    friend bool operator==(const SoundChoice &, const SoundChoice &) = default;
};

// soundNotificationText: the SoundNotification setting as read. Silence unless its
// whole-number part is above 0 (so "0", a missing value and text that is no number are
// silent). Then the first of the candidate wave files that exists (fileExists), else the
// built-in sound. The candidates come from the skin lookup, most specific first: the
// automatic skin's sound.wav, the request skin's sound.wav, the skins folder's sound.wav.
SoundChoice chooseSound(const QString &soundNotificationText, const QStringList &candidates);

} // namespace mailwick
