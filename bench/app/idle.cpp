// What the resident service (mailwick -Schedule) costs while nothing happens, over a messages
// folder of 100,000 kept messages with the report closed, with a panel for its icon when
// trayer is installed: the CPU time it takes over an idle interval and the memory it holds,
// beside their floors, 0.1 % of one core and a bare Qt process with an icon in the same panel
// (bench_tray_floor; target: at most 1.5 times its memory), and beside the report window
// (mailwick -Report) over the same folder.
//
//     xvfb-run -a -s "-screen 0 1280x960x24 -noreset" build/bin/bench_idle [seconds] [messages] [path/to/mailwick]
//
// The interval is 60 seconds unless given (600 for the full figure).
#include "KeptMessages.h"
#include "MappedWindow.h"
#include "platform/HandOverSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace mailwick;
using namespace mailwick::bench;

namespace {

// CPU time of every thread of the process: utime + stime of /proc/PID/stat in clock ticks,
// and the scheduler's own nanoseconds (schedstat) summed over its threads.
struct CpuTime {
    long long ticks = 0;
    // Per thread: the scheduler's nanoseconds and the voluntary context switches (the times it
    // slept and was woken). A thread's figures go with it, so intervals compare thread by thread.
    QHash<QString, std::pair<long long, long long>> threads;
};

// The nanoseconds and wake-ups between the two readings, of the threads of the second.
std::pair<long long, long long> between(const CpuTime &first, const CpuTime &second)
{
    long long ns = 0, wakeUps = 0;
    for (auto t = second.threads.cbegin(); t != second.threads.cend(); ++t) {
        const auto before = first.threads.value(t.key(), {0, 0});
        ns += t.value().first - before.first;
        wakeUps += t.value().second - before.second;
    }
    return {ns, wakeUps};
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

CpuTime cpuTime(qint64 pid)
{
    CpuTime t;
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // The fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12)
        t.ticks = fields[11].toLongLong() + fields[12].toLongLong();
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        auto &[ns, wakeUps] = t.threads[task];
        ns = readAll(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
        for (const QByteArray &line : readAll(tasks + QLatin1Char('/') + task + QStringLiteral("/status")).split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                wakeUps = line.mid(24).trimmed().toLongLong();
    }
    return t;
}

// Resident memory (VmRSS) and proportional set size (Pss), in kilobytes.
std::pair<long, long> memoryKb(qint64 pid)
{
    const long rss = statusKilobytes(pid, "VmRSS");
    long pss = -1;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)).split('\n'))
        if (line.startsWith("Pss:"))
            pss = line.mid(4).trimmed().split(' ').first().toLong();
    return {rss, pss};
}

struct Idle {
    bool ok = false;
    double settleS = 0;
    double cpuPercent = 0;      // from the scheduler's nanoseconds
    double tickPercent = 0;     // from utime + stime
    double wakeUpsPerMinute = 0;
    long rssKb = 0;
    long pssKb = 0;
};

// Starts the program, waits until it has settled (its window is there and it took at most one
// clock tick of CPU in the last three seconds), then measures the idle interval.
Idle measureIdle(const QString &program, const QString &mode, const QString &title, int seconds)
{
    Idle r;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto begin = Clock::now();
    p.start(program, mode.isEmpty() ? QStringList() : QStringList{mode});
    if (!p.waitForStarted(10000))
        return r;
    const auto deadline = begin + std::chrono::minutes(10);
    // The service shows nothing: it is up once it answers a hand-over (one for another
    // display, which it answers without opening anything).
    const std::string elsewhere = qEnvironmentVariable("DISPLAY").toStdString() + "-elsewhere";
    const auto up = [&] {
        return mode == QLatin1String("-Schedule") ? sendHandOver(elsewhere, "", 500) == HandOverSent::OtherDisplay
                                                   : findWindowTitled(title.toStdString()).has_value();
    };
    while (!up() && Clock::now() < deadline)
        QThread::msleep(50);
    long long last = cpuTime(p.processId()).ticks;
    for (;;) {
        QThread::sleep(3);
        const long long now = cpuTime(p.processId()).ticks;
        if (now - last <= 1 || Clock::now() > deadline)
            break;
        last = now;
    }
    r.settleS = ms(Clock::now() - begin) / 1000.0;
    const CpuTime first = cpuTime(p.processId());
    const auto start = Clock::now();
    QThread::sleep(seconds);
    const CpuTime second = cpuTime(p.processId());
    const double wall = ms(Clock::now() - start);
    std::tie(r.rssKb, r.pssKb) = memoryKb(p.processId());
    const auto [ns, wakeUps] = between(first, second);
    r.cpuPercent = 100.0 * double(ns) / 1e6 / wall;
    r.tickPercent = 100.0 * double(second.ticks - first.ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK)) / wall;
    r.wakeUpsPerMinute = double(wakeUps) * 60000.0 / wall;
    r.ok = p.state() == QProcess::Running;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
    waitGone(title);
    return r;
}

void print(const char *what, const Idle &r)
{
    std::printf("%-34s settled after %6.1f s   CPU %6.3f %% of a core (ticks: %6.3f %%)   %7.1f wake-ups/min   "
                "RSS %7ld KB   PSS %7ld KB%s\n",
                what, r.settleS, r.cpuPercent, r.tickPercent, r.wakeUpsPerMinute, r.rssKb, r.pssKb,
                r.ok ? "" : "   (ended during the interval)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!haveDisplay(argv[0]))
        return 2;
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    const QString program = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                     : QCoreApplication::applicationDirPath() + QStringLiteral("/mailwick");
    const ScratchFolders scratch;
    if (!noneOpen({QStringLiteral("Bulletin Board")}))
        return 2;

    const QString messages = scratch.path() + QStringLiteral("/home/messages/");
    QDir().mkpath(messages);
    std::printf("writing %d messages ...\n", count);
    std::fflush(stdout);
    fillKeptMessages(QFile::encodeName(messages).toStdString(), count);

    // A panel that takes the status icon, as a desktop has one.
    QProcess panel;
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (!trayer.isEmpty()) {
        panel.start(trayer, {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--height"),
                             QStringLiteral("24")});
        panel.waitForStarted();
        QThread::msleep(500);
    }
    std::printf("panel: %s; idle interval %d s; %d kept messages\n\n",
                trayer.isEmpty() ? "none (trayer is not installed)" : "trayer", seconds, count);
    std::fflush(stdout);

    const Idle service = measureIdle(program, QStringLiteral("-Schedule"), QStringLiteral("Bulletin Board"), seconds);
    print("service (mailwick -Schedule)", service);
    std::fflush(stdout);
    const Idle floor = measureIdle(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_tray_floor"), QString(),
                                   QStringLiteral("bench tray floor"), seconds);
    print("floor (bare Qt with a tray icon)", floor);
    std::fflush(stdout);
    const Idle report = measureIdle(program, QStringLiteral("-Report"), QStringLiteral("Bulletin Board"), seconds);
    print("report window (mailwick -Report)", report);

    std::printf("\nservice CPU: %.3f %% of one core (floor 0.1 %%: %s)\n", service.cpuPercent,
                service.cpuPercent <= 0.1 ? "within" : "over");
    std::printf("service memory, report closed: RSS %.2f x, PSS %.2f x the bare Qt process with a tray icon's "
                "(target 1.5: %s)\n",
                double(service.rssKb) / double(floor.rssKb), double(service.pssKb) / double(floor.pssKb),
                double(service.rssKb) <= 1.5 * double(floor.rssKb) ? "within" : "over");
    std::printf("service memory: RSS %.2f x, PSS %.2f x the report window's\n",
                double(service.rssKb) / double(report.rssKb), double(service.pssKb) / double(report.pssKb));
    if (panel.state() != QProcess::NotRunning) {
        panel.terminate();
        panel.waitForFinished(3000);
    }
    return service.ok && floor.ok && report.ok ? 0 : 1;
}
