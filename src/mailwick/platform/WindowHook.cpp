#include "WindowHook.h"

#include "HandOverSocket.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace mailwick {

namespace {

HandOverHandler &handOverHandler()
{
    static HandOverHandler handler;
    return handler;
}

// One sender's connection: its request read as it comes, within the hand-over's wait.
class Connection : public QObject {
public:
    explicit Connection(int fd) : m_fd(fd), m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Connection::readSome);
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, &QObject::deleteLater);
        m_limit.start(handOverWaitMs());
    }
    ~Connection() override { ::close(m_fd); }

private:
    void readSome()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                m_bytes.append(buffer, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                break;
            // The sender went away before its request was whole.
            finish();
            return;
        }
        HandOverRequest request;
        bool broken = false;
        if (parseHandOverRequest(m_bytes, request, broken))
            answer(request);
        else if (broken)
            finish();
    }

    void answer(const HandOverRequest &request)
    {
        m_notifier.setEnabled(false);
        m_limit.stop();
        // A sender that gave up meanwhile shows the request itself: it must not show twice.
        if (!senderWaits()) {
            finish();
            return;
        }
        const char *own = std::getenv("DISPLAY");
        if (!own || !sameDisplay(own, request.display)) {
            reply(kHandOverOtherDisplay);
            return;
        }
        // Held later (a dialog takes its file over once it is on the screen); a request never
        // held is dropped with the connection when the sender stops waiting.
        m_limit.start(handOverWaitMs());
        handOverHandler()(request.text, [self = QPointer<Connection>(this)] {
            if (self)
                self->reply(kHandOverTaken);
        });
    }

    void reply(char word)
    {
        if (m_replied)
            return;
        m_replied = true;
        m_limit.stop();
        ::send(m_fd, &word, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        finish();
    }

    bool senderWaits() const
    {
        char probe;
        const ssize_t n = ::recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        return n < 0 && errno == EAGAIN;
    }

    void finish()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

    int m_fd;
    QSocketNotifier m_notifier;
    QTimer m_limit;
    std::string m_bytes;
    bool m_replied = false;
};

class Listener : public QObject {
public:
    std::vector<QPointer<QWidget>> windows;
    bool claimed = false;

    bool listening() const { return m_notifier != nullptr; }

    void start()
    {
        // A process that cannot open a request (no handler set) leaves the path to one that can.
        if (listening() || !handOverHandler())
            return;
        if (!m_socket.listen(claimed ? HandOverListenSocket::Mode::Replace
                                     : HandOverListenSocket::Mode::IfNoneListens))
            return;
        m_notifier = std::make_unique<QSocketNotifier>(m_socket.fd(), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &Listener::acceptAll);
        // A process that quits (its last window closed, or a termination signal) leaves no
        // socket behind for the next start to try.
        if (QCoreApplication::instance())
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Listener::stop,
                    Qt::UniqueConnection);
    }

    void stop()
    {
        m_notifier.reset();
        m_socket.close();
    }

private:
    void acceptAll()
    {
        for (;;) {
            const int fd = ::accept4(m_socket.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            if (!peerIsThisUser(fd)) {
                ::close(fd);
                continue;
            }
            new Connection(fd);
        }
    }

    HandOverListenSocket m_socket;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

Listener &listener()
{
    static Listener *instance = new Listener;
    return *instance;
}

void dropGone()
{
    std::erase_if(listener().windows, [](const QPointer<QWidget> &w) { return w.isNull(); });
}

} // namespace

void setHandOverHandler(HandOverHandler handler)
{
    handOverHandler() = std::move(handler);
}

void installHook(QWidget *window)
{
    if (!window || isHooked(window))
        return;
    dropGone();
    listener().windows.emplace_back(window);
    // A window freed without removeHook must not keep the process listening.
    QObject::connect(window, &QObject::destroyed, &listener(), [] {
        QTimer::singleShot(0, &listener(), [] {
            dropGone();
            if (listener().windows.empty())
                listener().stop();
        });
    });
    listener().start();
}

void removeHook(QWidget *window)
{
    std::erase_if(listener().windows, [window](const QPointer<QWidget> &w) { return w.isNull() || w == window; });
    if (listener().windows.empty())
        listener().stop();
}

void claimHandOvers()
{
    listener().claimed = true;
    if (listener().listening()) {
        listener().stop();
        listener().start();
    } else if (!listener().windows.empty()) {
        listener().start();
    }
}

bool isHooked(const QWidget *window)
{
    for (const QPointer<QWidget> &w : listener().windows) {
        if (w == window)
            return true;
    }
    return false;
}

bool listeningForHandOvers()
{
    return listener().listening();
}

} // namespace mailwick
