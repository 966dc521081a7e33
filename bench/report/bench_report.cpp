// The report list over a messages folder of 100,000 kept messages: the first listing, a rescan
// with nothing changed, a rescan after 100 files came and 100 went, and peak memory, printed
// beside the floor: a plain C++ loop reading the same lines, and a bare directory listing; and
// the report opened from the resident service's icon over the same folder (the service idle
// with its counts, the report closed), from the click to the listed window, beside the first
// listing.
// The first listing and the plain reader are given in wall time and in processor time (user
// and system, of the process that runs them): on a busy machine the wall time waits for other
// programs, the processor time much less so.
//
//     xvfb-run -a build/bin/bench_report [messages] [home]
//
// With a home folder the messages are kept there and the next run with the same number reads
// them again instead of writing them anew (the rescan's changes are undone at the end).
// bench/report/count-instructions runs it under callgrind for instruction counts, which no
// other load changes.

#include "KeptMessages.h"
#include "records/Folders.h"
#include "report/ReportModel.h"
#include "report/ReportScan.h"
#include "report/reportF.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mailwick;
using mailwick::bench::fillKeptMessages;
using mailwick::bench::keptMessageName;
using mailwick::bench::writeKeptMessage;

namespace {

struct Figures {
    double ms[4] = {};
    double cpuMs = 0; // processor time of the first figure
    long peakKb = 0;
};

// Processor time of this process so far, all its threads, user and system.
double cpuNowMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the job in a child process, so each figure of peak memory is its own.
template<typename Job>
Figures inChild(Job job)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        Figures f = job();
        f.peakKb = peakKb();
        (void)!write(pipeFds[1], &f, sizeof f);
        _exit(0);
    }
    close(pipeFds[1]);
    Figures f;
    (void)!read(pipeFds[0], &f, sizeof f);
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return f;
}

// A plain reader: every line of every file, the seven fields of the list kept.
struct PlainRow {
    std::string name, from, subject, to, date, alarmTime;
    int alarmMode = 0;
    int alarmInterval = 0;
};

// Not inlined, so callgrind can count its instructions alone (--toggle-collect).
[[gnu::noinline]] Figures plainReader(const std::string &folder, bool wholeFile)
{
    const double cpuStart = cpuNowMs();
    QElapsedTimer clock;
    clock.start();
    std::vector<PlainRow> rows;
    DIR *dir = opendir(folder.c_str());
    std::vector<char> buffer(1 << 16);
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        FILE *f = std::fopen((folder + e->d_name).c_str(), "rb");
        if (!f)
            continue;
        PlainRow row;
        row.name = e->d_name;
        char *lineBuffer = nullptr;
        size_t capacity = 0;
        ssize_t n;
        while ((n = getline(&lineBuffer, &capacity, f)) > 0) {
            std::string_view line(lineBuffer, size_t(n));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.remove_suffix(1);
            if (line.empty() && !wholeFile)
                break;
            const auto take = [&](std::string_view prefix, std::string &into) {
                if (line.substr(0, prefix.size()) == prefix) {
                    into.assign(line.substr(prefix.size()));
                    return true;
                }
                return false;
            };
            std::string number;
            take("From: ", row.from) || take("Subject: ", row.subject) || take("To: ", row.to)
                || take("Date: ", row.date) || take("X-Alarm-Time: ", row.alarmTime)
                || (take("X-Alarm-Mode: ", number) && (row.alarmMode = std::atoi(number.c_str()), true))
                || (take("X-Alarm-Interval: ", number) && (row.alarmInterval = std::atoi(number.c_str()), true));
        }
        std::free(lineBuffer);
        std::fclose(f);
        rows.push_back(std::move(row));
    }
    closedir(dir);
    Figures f;
    f.ms[0] = double(clock.nsecsElapsed()) / 1e6;
    f.cpuMs = cpuNowMs() - cpuStart;
    f.ms[1] = double(rows.size());
    return f;
}

Figures bareListing(const std::string &folder)
{
    QElapsedTimer clock;
    clock.start();
    size_t count = 0;
    DIR *dir = opendir(folder.c_str());
    while (const dirent *e = readdir(dir))
        count += e->d_name[0] != '.';
    closedir(dir);
    Figures f;
    f.ms[0] = double(clock.nsecsElapsed()) / 1e6;
    f.ms[1] = double(count);
    return f;
}

Figures bareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 400);
    window.show();
    QTimer::singleShot(300, &app, &QApplication::quit);
    app.exec();
    return {};
}

// The window opened and its list filled, from the event loop as a person sees it. Not
// inlined, so callgrind can count its instructions alone (--toggle-collect).
[[gnu::noinline]] reportF *firstListing(Figures &f)
{
    const double cpuStart = cpuNowMs();
    QElapsedTimer clock;
    clock.start();
    // The longest the event loop waits for its turn while the list fills.
    qint64 longestPause = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.restart());
    });
    ticker.start(5);
    reportF *window = reportF::open(true);
    const qint64 built = clock.elapsed();
    while (window->scanner()->reading())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    f.ms[0] = double(clock.nsecsElapsed()) / 1e6;
    f.cpuMs = cpuNowMs() - cpuStart;
    ticker.stop();
    std::printf("  report: %d rows listed; window up after %lld ms; longest wait of the event loop %lld ms\n",
                window->model()->rowCount(), built, longestPause);
    return window;
}

Figures reportWindow(int argc, char **argv, const std::string &folder, int count)
{
    QApplication app(argc, argv);
    Figures f;
    reportF *window = firstListing(f);
    QElapsedTimer clock;

    clock.start();
    window->synchronize();
    f.ms[1] = double(clock.nsecsElapsed()) / 1e6;

    for (int i = 1; i <= 100; ++i)
        std::remove((folder + keptMessageName(i * 7)).c_str());
    std::mt19937 random(7);
    for (int i = count + 1; i <= count + 100; ++i)
        writeKeptMessage(folder + keptMessageName(i), i, 4000, random);
    clock.restart();
    window->synchronize();
    window->scanner()->finishReading();
    f.ms[2] = double(clock.nsecsElapsed()) / 1e6;
    std::printf("  report: %d rows after 100 added and 100 removed\n", window->model()->rowCount());
    std::fflush(stdout);
    return f;
}

// The service's counts first, then the click on its icon, to the window listing every message:
// measured by bench_report_opening (the service is above the report), run here over the same
// folder.
Figures openedFromIcon(const char *self)
{
    Figures f;
    std::string program(self);
    program = program.substr(0, program.rfind('/') + 1) + "bench_report_opening";
    FILE *child = popen(program.c_str(), "r");
    if (!child)
        return f;
    char line[256];
    while (std::fgets(line, sizeof line, child)) {
        int rows = 0, counted = 0;
        if (std::sscanf(line, "opened %lf %lf %d %d", &f.ms[0], &f.cpuMs, &rows, &counted) == 4)
            std::printf("  from the icon: %d rows listed (the service counted %d)\n", rows, counted);
    }
    pclose(child);
    return f;
}

// Whether the folder holds messages 1 to count and no other (a kept home from an earlier run).
bool holdsKeptMessages(const std::string &folder, int count)
{
    int found = 0;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (const dirent *e = readdir(dir))
        found += e->d_name[0] != '.';
    closedir(dir);
    struct stat info {};
    return found == count && stat((folder + keptMessageName(1)).c_str(), &info) == 0
        && stat((folder + keptMessageName(count)).c_str(), &info) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir scratch;
    const QString home = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    mkdir(home.toLocal8Bit().constData(), 0700);
    qputenv("MAILWICK_HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toLocal8Bit());
    const std::string folder = messagesFolder().toStdString();
    mkdir(folder.c_str(), 0700);

    if (argc > 2 && holdsKeptMessages(folder, count)) {
        std::printf("reading the %d messages kept in %s\n", count, folder.c_str());
    } else {
        std::printf("writing %d messages (4 KB on average, every 2000th of 1 MB) ...\n", count);
        std::fflush(stdout);
        if (DIR *dir = opendir(folder.c_str())) {
            while (const dirent *e = readdir(dir)) {
                if (e->d_name[0] != '.')
                    std::remove((folder + e->d_name).c_str());
            }
            closedir(dir);
        }
        fillKeptMessages(folder, count);
    }
    std::fflush(stdout);

    // Once through, so every run below finds the files in the page cache.
    inChild([&] { return plainReader(folder, true); });

    const Figures listing = inChild([&] { return bareListing(folder); });
    const Figures headers = inChild([&] { return plainReader(folder, false); });
    const Figures whole = inChild([&] { return plainReader(folder, true); });
    const Figures window = inChild([&] { return bareWindow(argc, argv); });
    const Figures report = inChild([&] { return reportWindow(argc, argv, folder, count); });
    const Figures fromIcon = openedFromIcon(argv[0]);

    // The rescan's changes undone, for the next run over a kept home.
    if (argc > 2) {
        std::mt19937 random(7);
        std::uniform_int_distribution<size_t> size(1000, 7000);
        for (int i = 1; i <= 100; ++i)
            writeKeptMessage(folder + keptMessageName(i * 7), i * 7, size(random), random);
        for (int i = count + 1; i <= count + 100; ++i)
            std::remove((folder + keptMessageName(i)).c_str());
    }

    std::printf("\nfloor                               wall time   processor time\n");
    std::printf("  bare directory listing          %9.1f ms                  %8ld KB peak\n", listing.ms[0],
                listing.peakKb);
    std::printf("  plain reader, header lines      %9.1f ms   %9.1f ms    %8ld KB peak\n", headers.ms[0],
                headers.cpuMs, headers.peakKb);
    std::printf("  plain reader, every line        %9.1f ms   %9.1f ms    %8ld KB peak\n", whole.ms[0],
                whole.cpuMs, whole.peakKb);
    std::printf("  bare Qt window                                               %8ld KB peak\n", window.peakKb);
    std::printf("report window\n");
    std::printf("  first complete listing          %9.1f ms   %9.1f ms\n", report.ms[0], report.cpuMs);
    std::printf("    x plain reader of every line  %9.2f      %9.2f         (target: both within 1.5)\n",
                report.ms[0] / whole.ms[0], report.cpuMs / whole.cpuMs);
    std::printf("  rescan, nothing changed         %9.1f ms   (%.2f x directory listing)\n",
                report.ms[1], report.ms[1] / listing.ms[0]);
    std::printf("  rescan, 100 added, 100 removed  %9.1f ms\n", report.ms[2]);
    std::printf("  peak memory                                   %8ld KB   (%.2f x bare window + plain reader)\n",
                report.peakKb, double(report.peakKb) / double(window.peakKb + whole.peakKb));
    std::printf("opening the report from the icon over %d messages\n", count);
    std::printf("  click to listed window          %9.1f ms   %9.1f ms\n", fromIcon.ms[0], fromIcon.cpuMs);
    std::printf("    x first complete listing      %9.2f      %9.2f         (target: at most 1)\n",
                fromIcon.ms[0] / report.ms[0], fromIcon.cpuMs / report.cpuMs);
    return 0;
}
