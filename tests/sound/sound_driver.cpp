// Plays one sound through the program's playback code and waits for it to end, as a process
// of its own: mw_sound_driver builtin | <wave file>. Prints "quiet" when the sound ended (or
// was dropped) in time, "busy" when it did not.
#include "sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("builtin");
    if (what == QLatin1String("builtin"))
        mailwick::playBuiltInSound();
    else
        mailwick::playWaveFile(what);
    QTextStream(stdout) << (mailwick::waitForSoundToEnd(10000) ? "quiet" : "busy") << Qt::endl;
    return 0;
}
