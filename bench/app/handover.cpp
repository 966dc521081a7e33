// How long a second start takes to hand its request to a running process (exec to exit), next
// to its floor, a plain xcb program that finds the window and posts the message, how long a
// start takes to put a classic dialog on the screen (exec to mapped window), and how long a
// sender takes to get a dialog mapped by the resident service (mailwick -Schedule), classic
// and modern, beside the same floor posting to the service.
// Needs an X server: xvfb-run -a build/bin/bench_handover [path/to/mailwick]
#include "MappedWindow.h"
#include "platform/X11HandOver.h"
#include "platform/XcbHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <poll.h>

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
const QString kServiceTitle = QStringLiteral("Bulletin Board");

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

template<typename Condition>
bool waitFor(Condition condition, Clock::time_point deadline)
{
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Asks the window to close as a window manager's close button does, and waits until it is gone.
void closeWindow(const QString &title)
{
    xcb_connection_t *c = displayConnection();
    const auto window = findWindowTitled(c, title.toStdString());
    if (!window)
        return;
    xcb::Atom protocols(c, "WM_PROTOCOLS", false);
    xcb::Atom deleteWindow(c, "WM_DELETE_WINDOW", false);
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = *window;
    event.type = protocols.get();
    event.data.data32[0] = deleteWindow.get();
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, *window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (findWindowTitled(c, title.toStdString()) && Clock::now() < deadline)
        QThread::msleep(2);
}

// The moment a window with the title is mapped, from the server's map notification on the
// root window rather than by polling: a poll every half millisecond would add its own delay to
// figures of a few milliseconds. (No window manager: the dialogs are children of the root.)
class MapWatch {
public:
    MapWatch()
    {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb::rootOf(m_c);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }
    ~MapWatch() { xcb_disconnect(m_c); }

    // Forgets the notifications so far.
    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c))
            std::free(e);
    }

    bool waitMapped(const QString &title, Clock::time_point deadline)
    {
        const int fd = xcb_get_file_descriptor(m_c);
        while (Clock::now() < deadline) {
            xcb_generic_event_t *e = xcb_poll_for_event(m_c);
            if (!e) {
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            const bool mapNotify = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window = mapNotify ? reinterpret_cast<xcb_map_notify_event_t *>(e)->window : 0;
            std::free(e);
            if (mapNotify && titled(window, title))
                return true;
        }
        return false;
    }

private:
    bool titled(xcb_window_t window, const QString &title)
    {
        const QByteArray wanted = title.toUtf8();
        bool match = false;
        if (auto *p = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64), nullptr)) {
            match = QByteArray(static_cast<const char *>(xcb_get_property_value(p)), xcb_get_property_value_length(p)) == wanted;
            std::free(p);
        }
        return match;
    }

    xcb_connection_t *m_c = nullptr;
};

// Exec of a sender to the service's dialog mapped; the dialog is closed again afterwards.
bool sendAndTime(MapWatch &watch, const QString &program, const QStringList &arguments, const QString &title,
                 std::vector<double> &samples)
{
    watch.drain();
    QProcess sender;
    const auto begin = Clock::now();
    sender.start(program, arguments);
    const bool mapped = watch.waitMapped(title, begin + std::chrono::seconds(20));
    if (mapped)
        samples.push_back(ms(Clock::now() - begin));
    sender.waitForFinished(20000);
    closeWindow(title);
    return mapped;
}

const char kMessage[] = "From: Ann Smith <ann@example.org>\r\nTo: bob@example.org\r\n"
                        "Subject: Figures\r\nDate: Tue, 14 Dec 2004 14:05:33 +0100\r\n\r\n"
                        "The figures follow.\r\n";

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
    waitGone(kTitle);

    // The resident service: every notification is a hand-over to it.
    QProcess service;
    service.start(program, {QStringLiteral("-Schedule")});
    if (!waitFor([] { return findWindowTitled(kServiceTitle.toStdString()).has_value(); },
                 Clock::now() + std::chrono::seconds(20))) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    QThread::msleep(1000); // up, and idle
    std::vector<double> classicServed, modernServed, senderExits, serviceFloors;
    MapWatch watch;
    const QString messages = scratch.path() + QStringLiteral("/incoming");
    QDir().mkpath(messages);
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(300);
        if (!sendAndTime(watch, program, {QStringLiteral("/s=served %1").arg(i)}, kTitle, classicServed))
            std::fprintf(stderr, "no classic dialog from the service (run %d)\n", i);

        QThread::msleep(300);
        const QString file = messages + QStringLiteral("/message-%1.eml").arg(i);
        if (QFile f(file); f.open(QIODevice::WriteOnly))
            f.write(kMessage);
        if (!sendAndTime(watch, program, {QStringLiteral("/m=") + file}, kModernTitle, modernServed))
            std::fprintf(stderr, "no modern dialog from the service (run %d)\n", i);

        // The sender alone: it returns once the service has taken its text.
        QThread::msleep(300);
        watch.drain();
        QProcess sender;
        auto begin = Clock::now();
        sender.start(program, {QStringLiteral("/s=exit %1").arg(i)});
        sender.waitForFinished(20000);
        senderExits.push_back(ms(Clock::now() - begin));
        if (!watch.waitMapped(kTitle, Clock::now() + std::chrono::seconds(20)))
            std::fprintf(stderr, "no classic dialog from the service (run %d)\n", i);
        closeWindow(kTitle);

        QThread::msleep(300);
        QProcess plain;
        begin = Clock::now();
        plain.start(floorProgram, {kServiceTitle});
        plain.waitForFinished(20000);
        serviceFloors.push_back(ms(Clock::now() - begin));
    }
    service.terminate();
    if (!service.waitForFinished(5000)) {
        service.kill();
        service.waitForFinished();
    }

    report("hand-over, exec to exit", handOvers);
    report("floor: plain xcb find and post, exec to exit", floors);
    std::printf("hand-over / floor (medians): %.1f\n", median(handOvers) / median(floors));
    report("classic dialog, exec to mapped window", shows.mapped);
    std::printf("\nthe service (mailwick -Schedule) running:\n");
    report("classic dialog, sender exec to mapped", classicServed);
    report("modern dialog, sender exec to mapped", modernServed);
    report("the sender alone, exec to exit", senderExits);
    report("floor: plain xcb post to it, exec to exit", serviceFloors);
    std::printf("classic / floor (medians): %.2f   modern / floor (medians): %.2f   (aim: at most 2.5)\n",
                median(classicServed) / median(serviceFloors), median(modernServed) / median(serviceFloors));
    return 0;
}
