#include "SessionBusClient.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace mailwick {

QString sessionBusAddress(const std::function<QString(const char *)> &environment,
                          const std::function<bool(const QString &)> &socketExists, uint uid)
{
    const QString address = environment("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && socketExists(runtime + QStringLiteral("/bus")))
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    const QString userBus = QStringLiteral("/run/user/%1/bus").arg(uid);
    if (socketExists(userBus))
        return QStringLiteral("unix:path=") + userBus;
    return {};
}

QString sessionBusAddress()
{
    return sessionBusAddress(
        [](const char *name) { return qEnvironmentVariable(name); },
        [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
        },
        ::getuid());
}

namespace {

// A bus that works answers in milliseconds; starting the service starts a program, which
// loads its libraries first.
constexpr int kConnectMs = 3000;
constexpr int kStartMs = 10000;
constexpr int kConfirmMs = 5000;

// What the process that talks to the bus has got to, one line each: the stage's letter and a
// reason for the two failures.
enum class Stage : char {
    Nothing = 0,
    Connected = 'C',
    Started = 'A',
    Sending = 'S', // written before the request goes out: from here on it may have been sent
    Confirmed = 'D',
    Failed = 'E',
    FailedAfterSending = 'U',
};

void tell(int fd, Stage stage, const QString &reason = {})
{
    QByteArray line(1, char(stage));
    line += reason.toUtf8().replace('\n', ' ');
    line += '\n';
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

// Runs in a process of its own, which is killed when the bus stops answering: QtDBus's own
// waits are not bounded while a connection is being made.
void talkToBus(int fd, const QString &busAddress, const BusRequest &request)
{
    const QString name = QStringLiteral("mailwick-session");
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
    if (!bus.isConnected()) {
        tell(fd, Stage::Failed, QStringLiteral("cannot reach the session bus at %1: %2")
                             .arg(busAddress, bus.lastError().message()));
        return;
    }
    tell(fd, Stage::Connected);
    // Asked first, so that a service that cannot start is reported here instead of being lost
    // silently behind a call that expects no answer.
    QDBusMessage start = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    start << QLatin1String(kDBusServiceName) << uint(0);
    const QDBusMessage started = bus.call(start, QDBus::Block, kStartMs);
    if (started.type() == QDBusMessage::ErrorMessage) {
        tell(fd, Stage::Failed, QStringLiteral("the notification service could not be started: %1")
                             .arg(started.errorMessage()));
        return;
    }
    tell(fd, Stage::Started);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(kDBusServiceName), QLatin1String(kDBusObjectPath),
        QLatin1String(kDBusInterface), QStringLiteral("NovaPoruka"));
    call << request.SadrzajPoruke << request.strOd << request.strPredmet << request.strZa
         << request.strDatum << request.DatPoruka << request.opcija << request.CustomSkin;
    tell(fd, Stage::Sending);
    // send() asks for no reply: the filter goes on at once.
    if (!bus.send(call)) {
        tell(fd, Stage::FailedAfterSending, QStringLiteral("the request could not be sent: %1")
                                         .arg(bus.lastError().message()));
        return;
    }
    // The bus drops a message that waits for a service to start once its sender has gone,
    // and the service may be leaving just now: wait until the service that holds the request
    // has answered a ping sent after it.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QLatin1String(kDBusServiceName), QLatin1String(kDBusObjectPath),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const QDBusMessage pong = bus.call(ping, QDBus::Block, kConfirmMs);
    if (pong.type() == QDBusMessage::ErrorMessage) {
        tell(fd, Stage::FailedAfterSending, QStringLiteral("the notification service did not answer: %1")
                                         .arg(pong.errorMessage()));
        return;
    }
    tell(fd, Stage::Confirmed);
}

// How long the next stage may take once this one is reached.
int limitAfter(Stage stage)
{
    switch (stage) {
    case Stage::Nothing:
        return kConnectMs;
    case Stage::Connected:
        return kStartMs;
    case Stage::Started:
        return kConnectMs;
    case Stage::Sending:
        return kConfirmMs;
    default:
        return 0;
    }
}

qint64 nowMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Progress {
    Stage stage = Stage::Nothing;
    QString reason;
    QByteArray pending;
    // Takes the whole lines of what was read; true when a new stage was reached.
    bool take(const QByteArray &bytes)
    {
        pending += bytes;
        bool moved = false;
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.isEmpty())
                continue;
            stage = Stage(line.at(0));
            reason = QString::fromUtf8(line.mid(1));
            moved = true;
        }
        return moved;
    }
};

QString seconds(int ms)
{
    return QString::number(ms / 1000);
}

// Follows what the talking process tells until it ends, each stage with a time limit of its
// own; true when a limit ran out first.
bool followStages(int fd, Progress &progress)
{
    qint64 deadline = nowMs() + limitAfter(Stage::Nothing);
    char buffer[512];
    for (;;) {
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            return true;
        pollfd wait {fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // the deadline is looked at again
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // the process has ended
        if (progress.take(QByteArray(buffer, n)))
            deadline = nowMs() + limitAfter(progress.stage);
    }
}

// A stage it told just before it was killed counts: "sending" above all.
void readLastStages(int fd, Progress &progress)
{
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        progress.take(QByteArray(buffer, n));
    }
}

// What the last stage reached says of the request.
SessionSend outcome(const Progress &progress, bool timedOut, const QString &busAddress, QString *error)
{
    switch (progress.stage) {
    case Stage::Confirmed:
        return SessionSend::Delivered;
    case Stage::Failed:
        *error = progress.reason;
        return SessionSend::NotSent;
    case Stage::FailedAfterSending:
        *error = progress.reason;
        return SessionSend::Unconfirmed;
    case Stage::Sending:
        *error = QStringLiteral("the notification service did not confirm the request within %1 s")
                     .arg(seconds(kConfirmMs));
        return SessionSend::Unconfirmed;
    case Stage::Connected:
        *error = QStringLiteral("the notification service did not start within %1 s").arg(seconds(kStartMs));
        return SessionSend::NotSent;
    case Stage::Started:
        *error = QStringLiteral("the session bus at %1 stopped answering").arg(busAddress);
        return SessionSend::NotSent;
    case Stage::Nothing:
        break;
    }
    *error = timedOut ? QStringLiteral("the session bus at %1 did not answer within %2 s")
                            .arg(busAddress, seconds(kConnectMs))
                      : QStringLiteral("the session bus at %1 could not be asked").arg(busAddress);
    return SessionSend::NotSent;
}

} // namespace

SessionSend sendRequestToSession(const QString &busAddress, const BusRequest &request, QString *error)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("the session bus could not be asked: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return SessionSend::NotSent;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        *error = QStringLiteral("the session bus could not be asked: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fds[0]);
        ::close(fds[1]);
        return SessionSend::NotSent;
    }
    if (child == 0) {
        ::close(fds[0]);
        talkToBus(fds[1], busAddress, request);
        ::_exit(0);
    }
    ::close(fds[1]);

    Progress progress;
    const bool timedOut = followStages(fds[0], progress);
    if (timedOut)
        ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    readLastStages(fds[0], progress);
    ::close(fds[0]);
    return outcome(progress, timedOut, busAddress, error);
}

} // namespace mailwick
