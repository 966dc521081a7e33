// How long a second start takes to hand its request to a running process (exec to exit), next
// to its floor, a plain xcb program that finds the window and posts the message, and how long
// a start takes to put a classic dialog on the screen (exec to mapped window).
// Needs an X server: xvfb-run -a build/bin/bench_handover [path/to/mailwick]
#include "MappedWindow.h"
#include "platform/X11HandOver.h"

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

const QString kTitle = QStringLiteral("You've got mail!");

void report(const char *what, std::vector<double> samples)
{
    if (samples.empty()) {
        std::printf("%-44s no runs\n", what);
        return;
    }
    const auto [least, most] = std::minmax_element(samples.begin(), samples.end());
    std::printf("%-44s runs %3zu  median %8.2f ms  min %8.2f ms  max %8.2f ms\n", what,
                samples.size(), median(samples), *least, *most);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!haveDisplay(argv[0]))
        return 2;
    const QString program = programToStart(argc, argv);
    const ScratchFolders scratch;

    if (!noneOpen({kTitle}))
        return 2;

    // A start that shows a classic dialog, with nothing else running.
    Figures shows;
    for (int i = 0; i < 10; ++i) {
        if (!measureOpening(program, {QStringLiteral("/s=shown %1").arg(i)}, kTitle, std::chrono::seconds(20), 0, shows))
            std::fprintf(stderr, "no mapped dialog seen (start %d)\n", i);
    }

    // Second starts against a running first process.
    QProcess first;
    first.start(program, {QStringLiteral("/s=first")});
    if (!waitMapped(kTitle, Clock::now() + std::chrono::seconds(20))) {
        std::fprintf(stderr, "the first process showed no dialog\n");
        return 1;
    }
    // Mail arrives seconds apart: each sender finds the first process idle, not still building
    // the dialog of the one before. Senders and the floor take turns, so both meet the same
    // load on a shared machine. The floor posts a token no sender wrote: the first process
    // opens nothing for it.
    std::vector<double> handOvers, floors;
    const QString floorProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_handover_floor");
    for (int i = 0; i < 30; ++i) {
        QThread::msleep(150);
        QProcess second;
        auto begin = Clock::now();
        second.start(program, {QStringLiteral("/s=handed %1").arg(i)});
        second.waitForFinished(20000);
        handOvers.push_back(ms(Clock::now() - begin));

        QThread::msleep(150);
        QProcess plain;
        begin = Clock::now();
        plain.start(floorProgram, {});
        plain.waitForFinished(20000);
        floors.push_back(ms(Clock::now() - begin));
        if (plain.exitCode() != 0) {
            std::fprintf(stderr, "the plain xcb sender found no window\n");
            return 1;
        }
    }
    first.kill();
    first.waitForFinished();

    report("hand-over, exec to exit", handOvers);
    report("floor: plain xcb find and post, exec to exit", floors);
    std::printf("hand-over / floor (medians): %.1f\n", median(handOvers) / median(floors));
    report("classic dialog, exec to mapped window", shows.mapped);
    return 0;
}
