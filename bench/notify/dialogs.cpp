// How long a start takes to put each dialog on the screen (exec to mapped window) and how much
// memory its process takes at its peak: the classic dialog for a request without a message
// file beside the modern dialog for a saved message with a face, in the same run.
// Needs an X server of its own: xvfb-run -a -s "-screen 0 1280x960x24 -noreset" build/bin/bench_dialogs
#include "MappedWindow.h"
#include "WindowSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace mailwick;
using namespace mailwick::bench;

namespace {

// The opening finishes (the take-over, the face, the first fade steps) before memory is read.
bool measure(const QString &program, const QString &title, const QStringList &arguments, Figures &f)
{
    return measureOpening(program, arguments, title, std::chrono::seconds(20), 400, f);
}

void report(const char *what, const Figures &f)
{
    std::printf("%-40s runs %2zu  exec to mapped: median %7.1f ms   peak memory: median %6.1f MB\n",
                what, f.mapped.size(), median(f.mapped), median(f.peakMb));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!haveDisplay(argv[0]))
        return 2;
    const QString program = programToStart(argc, argv);
    const ScratchFolders scratch;
    QDir(scratch.path()).mkpath(QStringLiteral("incoming"));

    const QString classic = QStringLiteral("You've got mail!");
    const QString modern = QStringLiteral("E-Mailwick");
    if (!noneOpen({classic, modern}))
        return 2;

    Figures classicFigures;
    Figures modernFigures;
    // Taken in turns, so a load that comes and goes on the machine falls on both alike.
    for (int i = 0; i < 10; ++i) {
        if (!measure(program, classic, {QStringLiteral("/s=shown %1").arg(i)}, classicFigures)) {
            std::fprintf(stderr, "no classic dialog appeared (start %d)\n", i);
            return 1;
        }
        // The dialog takes its message over: each start gets a fresh copy.
        const QString message = scratch.path() + QStringLiteral("/incoming/message%1.eml").arg(i);
        if (!QFile::copy(QStringLiteral(MAILWICK_SAMPLE_MESSAGE), message)
            || !measure(program, modern, {QStringLiteral("/m=") + message}, modernFigures)) {
            std::fprintf(stderr, "no modern dialog appeared (start %d)\n", i);
            return 1;
        }
    }

    report("classic dialog", classicFigures);
    report("modern dialog (message with a face)", modernFigures);
    std::printf("modern / classic: time %.2f, memory %.2f\n",
                median(modernFigures.mapped) / median(classicFigures.mapped),
                median(modernFigures.peakMb) / median(classicFigures.peakMb));
    return 0;
}
