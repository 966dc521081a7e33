#pragma once

// What the benchmarks that start the program share: its path, fresh folders for it, the X
// server, waiting from outside until its window is on the screen, as a user sees it, and the
// figures they print (milliseconds, medians, peak memory).

#include "Figures.h"
#include "WindowSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace mailwick::bench {

// A memory figure of the process's /proc status ("VmHWM", "VmRSS"), in kilobytes; -1 when
// it cannot be read.
inline long statusKilobytes(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray label = field + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(label))
            return line.mid(label.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// The process's peak resident memory (VmHWM), in kilobytes.
inline long peakKilobytes(qint64 pid)
{
    return statusKilobytes(pid, "VmHWM");
}

inline bool isMapped(xcb_connection_t *c, uint32_t window)
{
    bool mapped = false;
    if (auto *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
        mapped = a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
    }
    return mapped;
}

// The benchmark's own connection, open for its whole run: an X server started for one run
// (Xvfb) resets whenever its last client leaves and then refuses the next program for a moment.
inline xcb_connection_t *displayConnection()
{
    static xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    return c;
}

// False, after saying why, when there is no X server to show windows on.
inline bool haveDisplay(const char *self)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && !xcb_connection_has_error(displayConnection()))
        return true;
    std::fprintf(stderr, "needs an X server (DISPLAY); try: xvfb-run -a %s\n", self);
    return false;
}

// True when no window with any of the titles is open; else says so: the benchmark needs an X
// server of its own.
inline bool noneOpen(std::initializer_list<QString> titles)
{
    for (const QString &title : titles) {
        if (findWindowTitled(title.toStdString())) {
            std::fprintf(stderr, "a \"%s\" window is already open; use an X server of its own\n",
                         qPrintable(title));
            return false;
        }
    }
    return true;
}

// The program to start: the path given first, else mailwick beside the benchmark.
inline QString programToStart(int argc, char **argv)
{
    return argc > 1 ? QString::fromLocal8Bit(argv[1])
                    : QCoreApplication::applicationDirPath() + QStringLiteral("/mailwick");
}

// Fresh data, settings and runtime folders for the started programs, set in the environment
// they inherit; removed with the object.
class ScratchFolders {
public:
    ScratchFolders()
    {
        for (const char *sub : {"home", "config", "runtime"})
            QDir(m_dir.path()).mkpath(QLatin1String(sub));
        QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("MAILWICK_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path() + QStringLiteral("/runtime")));
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Polls until a window with the title is mapped; false at the deadline.
inline bool waitMapped(const QString &title, Clock::time_point deadline)
{
    xcb_connection_t *c = displayConnection();
    while (!xcb_connection_has_error(c) && Clock::now() < deadline) {
        if (auto w = findWindowTitled(c, title.toStdString()); w && isMapped(c, *w))
            return true;
        QThread::usleep(500);
    }
    return false;
}

// Waits until no window with the title is left, so the next start meets none.
inline void waitGone(const QString &title)
{
    while (findWindowTitled(title.toStdString()))
        QThread::msleep(5);
}

// Exec-to-mapped times and peak memory of repeated starts.
struct Figures {
    std::vector<double> mapped;
    std::vector<double> peakMb;
};

// Starts the program, waits (up to patience) until its window is mapped, lets the opening
// settle before reading its peak memory, then ends it and waits until the window is gone.
// False when the window never appeared (the process is ended all the same).
inline bool measureOpening(const QString &program, const QStringList &arguments, const QString &title,
                           std::chrono::seconds patience, unsigned long settleMs, Figures &f)
{
    QProcess start;
    const auto begin = Clock::now();
    start.start(program, arguments);
    const bool mapped = waitMapped(title, begin + patience);
    if (mapped) {
        f.mapped.push_back(ms(Clock::now() - begin));
        QThread::msleep(settleMs);
        f.peakMb.push_back(peakKilobytes(start.processId()) / 1024.0);
    }
    start.kill();
    start.waitForFinished();
    waitGone(title);
    return mapped;
}

} // namespace mailwick::bench
