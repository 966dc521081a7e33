// The hand-over to a running process, in one run on one display:
// - a first process: how long a second start takes to hand its request over (exec to exit),
//   and a start that shows a classic dialog itself (exec to mapped window);
// - the resident service (mailwick -Schedule): the sender alone (exec to exit) beside its
//   floor, a plain C client that connects to the same socket, writes the same request and
//   reads the one byte; and a hand-over to the service's modern dialog's first complete paint
//   beside a notify-send to dunst's popup's first complete paint.
// Needs an X server and a session bus:
//   xvfb-run -a dbus-run-session -- build/bin/bench_handover [path/to/mailwick]
#include "MappedWindow.h"
#include "PaintWatch.h"
#include "platform/HandOverSocket.h"
#include "platform/XcbHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace mailwick;
using namespace mailwick::bench;

namespace {

const QString kTitle = QStringLiteral("You've got mail!");
const QString kModernTitle = QStringLiteral("E-Mailwick");

void report(const char *what, const std::vector<double> &samples)
{
    if (samples.empty()) {
        std::printf("%-52s no runs\n", what);
        return;
    }
    const auto [least, most] = std::minmax_element(samples.begin(), samples.end());
    std::printf("%-52s runs %3zu  median %8.2f ms  min %8.2f ms  max %8.2f ms\n", what, samples.size(),
                median(samples), *least, *most);
}

// Runs the program to its end; milliseconds from exec to exit, or -1 when it failed.
double timeToExit(const QString &program, const QStringList &arguments)
{
    QProcess process;
    const auto begin = Clock::now();
    process.start(program, arguments);
    process.waitForFinished(20000);
    const double taken = ms(Clock::now() - begin);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? taken : -1;
}

// Closes every window of the title as a window manager's close button does, and waits until
// they are gone.
void closeAll(const QString &title)
{
    xcb_connection_t *c = displayConnection();
    xcb::Atom protocols(c, "WM_PROTOCOLS", false);
    xcb::Atom deleteWindow(c, "WM_DELETE_WINDOW", false);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (const auto window = findWindowTitled(c, title.toStdString())) {
        if (Clock::now() >= deadline)
            return;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = *window;
        event.type = protocols.get();
        event.data.data32[0] = deleteWindow.get();
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, *window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(c);
        const auto closed = Clock::now() + std::chrono::seconds(2);
        while (findWindowTitled(c, title.toStdString()) == window && Clock::now() < closed)
            QThread::msleep(2);
    }
}

// Exec of the command to the first complete paint of its window; the window is closed after.
bool paintTime(PaintWatch &watch, const QString &program, const QStringList &arguments, const QString &title,
               std::vector<double> &samples)
{
    watch.drain();
    QProcess sender;
    const auto begin = Clock::now();
    sender.start(program, arguments);
    const bool painted = watch.waitPainted(title, begin + std::chrono::seconds(20));
    if (painted)
        samples.push_back(ms(Clock::now() - begin));
    sender.waitForFinished(20000);
    return painted;
}

const char kMessage[] = "From: Ann Smith <ann@example.org>\r\nTo: bob@example.org\r\n"
                        "Subject: Figures\r\nDate: Tue, 14 Dec 2004 14:05:33 +0100\r\n\r\n"
                        "The figures follow.\r\n";

bool waitForSocket(Clock::time_point deadline)
{
    const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
    while (Clock::now() < deadline) {
        // A request for another display: the receiver answers without opening anything.
        if (sendHandOver(display + "-elsewhere", "", 500) == HandOverSent::OtherDisplay)
            return true;
        QThread::msleep(20);
    }
    return false;
}

struct ServiceFigures {
    std::vector<double> senderExits, floorExits, modernPainted, dunstPainted;
};

// Takes turns between the program and its floors, so both meet the same load.
void measureService(const QString &program, const QString &incoming, ServiceFigures &f)
{
    const QString floor = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_handover_floor");
    const QString socket = QString::fromStdString(handOverSocketPath());
    const QString display = qEnvironmentVariable("DISPLAY");
    const bool dunst = !QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("notify-send")).isEmpty();
    QProcess dunstProcess;
    if (dunst) {
        dunstProcess.start(QStringLiteral("dunst"), {});
        dunstProcess.waitForStarted();
        QThread::msleep(500);
        QProcess::execute(QStringLiteral("notify-send"), {QStringLiteral("warming up")});
        QThread::msleep(500);
        QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
    }
    PaintWatch watch;
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(200);
        f.senderExits.push_back(timeToExit(program, {QStringLiteral("/s=exit %1").arg(i)}));
        closeAll(kTitle);
        QThread::msleep(200);
        f.floorExits.push_back(timeToExit(floor, {socket, display, QStringLiteral("/s=floor %1").arg(i)}));
        closeAll(kTitle);

        QThread::msleep(200);
        const QString file = incoming + QStringLiteral("/message-%1.eml").arg(i);
        if (QFile out(file); out.open(QIODevice::WriteOnly))
            out.write(kMessage);
        if (!paintTime(watch, program, {QStringLiteral("/m=") + file}, kModernTitle, f.modernPainted))
            std::fprintf(stderr, "no modern dialog painted by the service (run %d)\n", i);
        closeAll(kModernTitle);
        if (dunst) {
            QThread::msleep(200);
            if (!paintTime(watch, QStringLiteral("notify-send"), {QStringLiteral("Ann Smith"), QStringLiteral("Figures %1").arg(i)},
                           QString(), f.dunstPainted))
                std::fprintf(stderr, "no dunst popup painted (run %d)\n", i);
            QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
        }
    }
    if (dunst) {
        dunstProcess.terminate();
        dunstProcess.waitForFinished(5000);
    } else {
        std::fprintf(stderr, "dunst and notify-send are not installed: no popup floor\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!haveDisplay(argv[0]))
        return 2;
    const QString program = programToStart(argc, argv);
    const ScratchFolders scratch;
    if (!noneOpen({kTitle, kModernTitle}))
        return 2;
    if (!PaintWatch().ok()) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }

    // A start that shows a classic dialog, with nothing else running.
    Figures shows;
    for (int i = 0; i < 10; ++i) {
        if (!measureOpening(program, {QStringLiteral("/s=shown %1").arg(i)}, kTitle, std::chrono::seconds(20), 0, shows))
            std::fprintf(stderr, "no mapped dialog seen (start %d)\n", i);
    }

    // Second starts against a running first process; mail arrives seconds apart, so each
    // finds it idle.
    QProcess first;
    first.start(program, {QStringLiteral("/s=first")});
    if (!waitMapped(kTitle, Clock::now() + std::chrono::seconds(20)) || !waitForSocket(Clock::now() + std::chrono::seconds(20))) {
        std::fprintf(stderr, "the first process showed no dialog\n");
        return 1;
    }
    std::vector<double> handOvers;
    for (int i = 0; i < 30; ++i) {
        QThread::msleep(150);
        handOvers.push_back(timeToExit(program, {QStringLiteral("/s=handed %1").arg(i)}));
    }
    first.kill();
    first.waitForFinished();
    waitGone(kTitle);
    QFile::remove(QString::fromStdString(handOverSocketPath()));

    // The resident service: every notification is a hand-over to it.
    QProcess service;
    service.start(program, {QStringLiteral("-Schedule")});
    if (!waitForSocket(Clock::now() + std::chrono::seconds(20))) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    QThread::msleep(1000); // up, and idle
    const QString incoming = scratch.path() + QStringLiteral("/incoming");
    QDir().mkpath(incoming);
    ServiceFigures f;
    measureService(program, incoming, f);
    service.terminate();
    if (!service.waitForFinished(5000)) {
        service.kill();
        service.waitForFinished();
    }

    const bool failed = std::count(handOvers.begin(), handOvers.end(), -1.0) + std::count(f.senderExits.begin(), f.senderExits.end(), -1.0)
        + std::count(f.floorExits.begin(), f.floorExits.end(), -1.0);
    report("classic dialog, first start, exec to mapped window", shows.mapped);
    report("hand-over to a first process, exec to exit", handOvers);
    std::printf("\nthe service (mailwick -Schedule) running:\n");
    report("the sender alone, exec to exit", f.senderExits);
    report("floor: plain C connect, write, read a byte", f.floorExits);
    std::printf("sender / floor (medians): %.2f   (aim: at most 1.2)\n", median(f.senderExits) / median(f.floorExits));
    report("modern dialog, sender exec to first complete paint", f.modernPainted);
    report("floor: notify-send to dunst popup's complete paint", f.dunstPainted);
    if (!f.dunstPainted.empty())
        std::printf("modern / dunst (medians): %.2f   (aim: at most 0.25)\n",
                    median(f.modernPainted) / median(f.dunstPainted));
    if (failed)
        std::fprintf(stderr, "some hand-overs failed (counted as -1 ms above)\n");
    return failed ? 1 : 0;
}
