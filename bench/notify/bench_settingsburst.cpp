// A burst of notifications started at once, as a mail filter delivering many messages does:
// each process writes what a modern dialog writes on the way (its place, DialogTop and
// DialogLeft) into the one settings file, and they queue on its lock. Printed: how long the
// processes wait for their writes (each from the common start until its write is done) and
// the whole burst, beside the floor of one single-value write per process, and beside the
// old way: two writes, each waiting on the settings file's own lock alone.
//
//     build/bin/bench_settingsburst [processes]
#include "Figures.h"
#include "notify/Placement.h"
#include "platform/FileLock.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace mailwick;
using namespace mailwick::bench;

namespace {

struct Burst {
    std::vector<double> waits; // ms, one a process
    double wholeMs = 0;
};

// Forks the processes, lets them all go at once and collects how long each one's writes took;
// a process whose write failed reports nothing, so its row counts fewer processes.
Burst burst(int processes, const std::function<bool(int)> &writes)
{
    int go[2], results[2];
    if (pipe(go) != 0 || pipe(results) != 0)
        return {};
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(results[0]);
            char byte;
            (void)!read(go[0], &byte, 1); // returns when the parent closes its end
            const auto begin = Clock::now();
            if (!writes(i))
                _exit(1);
            const double took = ms(Clock::now() - begin);
            (void)!write(results[1], &took, sizeof took);
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(results[1]);
    usleep(200 * 1000); // every child waits at the start line
    const auto begin = Clock::now();
    close(go[1]);
    Burst b;
    double wait;
    while (read(results[0], &wait, sizeof wait) == sizeof wait)
        b.waits.push_back(wait);
    for (pid_t pid : children)
        waitpid(pid, nullptr, 0);
    b.wholeMs = ms(Clock::now() - begin);
    close(results[0]);
    return b;
}

double sum(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

void report(const char *what, const Burst &b)
{
    std::printf("%-44s %3zu processes  wait: median %7.1f ms  max %7.1f ms  sum %8.1f ms   burst %7.1f ms\n",
                what, b.waits.size(), median(b.waits), b.waits.empty() ? 0 : *std::max_element(b.waits.begin(), b.waits.end()),
                sum(b.waits), b.wholeMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int processes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    // Beside the user's own settings, on the disk a real burst meets.
    QTemporaryDir config(QDir::homePath() + QStringLiteral("/.config/mailwick-bench-XXXXXX"));
    if (!config.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(config.path()));
    std::printf("settings file: %s\n", qPrintable(settingsFilePath()));
    // Each burst with and without the turns the program's processes take (as it sets them at
    // start) before the settings file's own lock.
    const auto programTurns = [](bool on) {
        setSettingsWriteTurn(on ? SettingsWriteTurn([] { return std::make_shared<FileLock>(settingsWriteLockPath()); })
                                : SettingsWriteTurn());
    };
    // A settings file as a user's looks after some use.
    if (!writeSetting(setting::TimeOut, QStringLiteral("10"))
        || !writeSetting(setting::InitialPosition, QStringLiteral("4"))) {
        std::fprintf(stderr, "%s\n", qPrintable(settingsWriteProblem()));
        return 2;
    }

    const auto top = [](int i) { return writeSetting(setting::DialogTop, QString::number(1000 + i)); };
    // The dialog's own write does not answer: it goes on without its place.
    const auto place = [](int i) { writeDialogPosition(2000 + i, 1000 + i); return true; };
    const auto twoWrites = [](int i) {
        return writeSetting(setting::DialogTop, QString::number(1000 + i))
            && writeSetting(setting::DialogLeft, QString::number(2000 + i));
    };
    struct Row {
        const char *what;
        bool turns;
        std::function<bool(int)> writes;
        Burst best;
    };
    std::vector<Row> rows = {
        {"floor: one single-value write a process", true, top, {}},
        {"the dialog's place write", true, place, {}},
        {"without turns: one single-value write", false, top, {}},
        {"without turns: two writes (the dialog's old way)", false, twoWrites, {}},
    };
    // Taken in turns, so a load that comes and goes falls on each alike; the quickest counts.
    // The old way once: its waiters sleep up to seconds at a time, a burst of a hundred minutes.
    for (int round = 0; round < 3; ++round) {
        for (Row &row : rows) {
            if (!row.turns && round > 0)
                continue;
            programTurns(row.turns);
            const Burst b = burst(processes, row.writes);
            if (round == 0 || b.wholeMs < row.best.wholeMs)
                row.best = b;
        }
    }
    std::printf("(the quickest of three bursts each; without turns one burst)\n");
    for (const Row &row : rows)
        report(row.what, row.best);
    const Burst &floor = rows[0].best;
    const Burst &dialog = rows[1].best;
    std::printf("the dialog's place write / floor: waits (sum) %.2f, burst %.2f\n",
                sum(dialog.waits) / sum(floor.waits), dialog.wholeMs / floor.wholeMs);
    std::printf("the dialog's old way / floor: waits (sum) %.2f, burst %.2f\n",
                sum(rows[3].best.waits) / sum(floor.waits), rows[3].best.wholeMs / floor.wholeMs);
    const bool whole = readSetting(setting::DialogTop) != kSettingError
        && readSetting(setting::TimeOut) == QStringLiteral("10");
    std::printf("settings file whole after the bursts: %s\n", whole ? "yes" : "NO");
    return whole ? 0 : 1;
}
