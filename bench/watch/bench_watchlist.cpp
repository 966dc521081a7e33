// A hostile WatchFolders list: how long the service takes to read it, and the longest the
// event loop is held meanwhile (a 5 ms timer's largest gap), beside one read of the setting.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_watchlist [entries]

#include "records/Folders.h"
#include "settings/Settings.h"
#include "watch/MailWatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace mailwick;

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    qputenv("MAILWICK_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.path()));
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 200000;
    const QString maildir = scratch.path() + QStringLiteral("/Maildir");
    for (const char *part : {"/new", "/cur", "/tmp"})
        QDir().mkpath(maildir + QLatin1String(part));
    QStringList list{maildir};
    for (int i = 1; i < entries; ++i)
        list.append(scratch.path() + QStringLiteral("/missing/folder-%1").arg(i));
    // Written as an editor would: Qt's own writer is slow on a value this long.
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("[General]\nWatchFolders=" + list.join(QStringLiteral(", ")).toUtf8() + "\n");
    file.close();

    QElapsedTimer clock;
    clock.start();
    readList(setting::WatchFolders);
    const qint64 oneRead = clock.elapsed();

    qint64 longest = 0, last = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.restart();
    MailWatch watch;
    watch.start();
    const qint64 startCall = clock.elapsed();
    last = clock.elapsed();
    tick.start(5);
    while (watch.reading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 total = clock.elapsed();
    std::printf("entries %d: one read of the setting %lld ms; start() %lld ms; list read in %lld ms; "
                "longest hold of the event loop %lld ms; watched %lld\n",
                entries, oneRead, startCall, total, std::max(longest, startCall), qlonglong(watch.folders().size()));
    return 0;
}
