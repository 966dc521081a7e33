/*
 * Turns SIGTERM and SIGHUP into a call on the event loop. The handler only writes a byte to a
 * non-blocking pipe, and a QSocketNotifier on the pipe's read end runs end on the loop's thread.
 */
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace mailwick {

namespace {

int wakeFds[2] = {-1, -1};

void noteSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    (void)!::write(wakeFds[1], &byte, 1); // only what is safe in a handler
    errno = saved;
}

} // namespace

void onTerminationSignal(std::function<void()> end)
{
    if (wakeFds[0] >= 0 || ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, end = std::move(end)] {
        char bytes[16];
        // Drains every byte, since several signals may each have written one; the non-blocking
        // read end stops the loop once the pipe is empty.
        while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false); // a second signal changes nothing
        end();
    });
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

} // namespace mailwick
