// Loads hostile and large animations into the animation window and prints, for each, whether
// it plays, how long the load held the window thread and the peak memory of the process.
// Each file is loaded in a process of its own, so each peak is its own.
// Usage: bench_gifbombs [case]

#include "GifBuilder.h"
#include "companions/animationF.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include <sys/resource.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

const std::map<std::string, std::function<QByteArray()>> &cases()
{
    static const std::map<std::string, std::function<QByteArray()>> all{
        {"500000-tiny-frames", [] { return repeatedFrames(500000); }},
        {"8MB-comment-3-frames",
         [] {
             const QByteArray gif = buildGif(threeFrames(), 0);
             return withComment(gif, gif.indexOf(QByteArray::fromHex("21F904")), 8 << 20);
         }},
        {"1000-frames-64x64", [] { return repeatedFrames(1000, {1, 0, 0, 64, 64, 2}); }},
        {"32-frames-512x512", [] { return repeatedFrames(32, {1, 0, 0, 512, 512, 3}); }},
    };
    return all;
}

qint64 peakMegabytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

int runOne(const std::string &name)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/animation.gif");
    {
        QFile file(path);
        const QByteArray bytes = cases().at(name)();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    const qint64 before = peakMegabytes();
    auto *window = new animationF;
    QElapsedTimer clock;
    clock.start();
    const bool plays = window->LoadAniGif(path);
    const double ms = clock.nsecsElapsed() / 1e6;
    std::printf("  %-22s %-8s load %9.1f ms   peak %5lld MB (%lld MB before the load)\n",
                name.c_str(), plays ? "plays" : "refused", ms, peakMegabytes(), before);
    delete window;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        return runOne(argv[1]);
    std::printf("Animation window, one process per file:\n");
    std::fflush(stdout);
    for (const auto &entry : cases()) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(QCoreApplication::applicationFilePath(), {QString::fromStdString(entry.first)});
        one.waitForFinished(-1);
    }
    return 0;
}
