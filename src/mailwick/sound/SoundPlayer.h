#pragma once

#include "SoundChoice.h"

#include <QString>

namespace mailwick {

// Sound playback through the desktop's event-sound library. Every call returns at once: the
// sound is started and played on a background thread of its own, so a slow or missing sound
// server never holds up the caller. A new sound cuts off one that this process still plays.
// Without a sound server or device the sound is silently dropped.

// Plays a wave file.
void playWaveFile(const QString &path);
// Plays the built-in chime "AOL", written once to the user's cache folder and played from
// there.
void playBuiltInSound();
// Plays what chooseSound chose (nothing for silence).
void playSound(const SoundChoice &choice);

// Waits until every sound asked for so far has been started and has finished (or failed),
// for at most timeoutMs milliseconds. True when the process is quiet. For a process that
// is about to end and would otherwise cut off its last sound.
bool waitForSoundToEnd(int timeoutMs);

// Where the built-in chime is written: <cache folder>/mailwick/AOL.wav.
QString builtInSoundPath();

} // namespace mailwick
