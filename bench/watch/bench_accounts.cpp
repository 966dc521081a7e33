// Mail accounts against a real dovecot on the loopback: a message APPENDed until its dialog's
// first whole paint is on the screen, beside dovecot's own IDLE notice to a plain client (the
// floor); then ten accounts idle for a while: the CPU they take (a share of one core) and the
// memory each adds.
//
//     xvfb-run -a -s "-screen 0 1280x960x24 -noreset" build/bin/bench_accounts [idle seconds] [rounds]

#include "Figures.h"
#include "PaintWatcher.h"
#include "TestDovecot.h"
#include "MappedWindow.h"
#include "accounts/AccountSettings.h"
#include "notify/transparentF.h"
#include "records/Folders.h"
#include "settings/Settings.h"
#include "watch/AccountWatch.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mailwick;
using namespace mailwick::test;
using mailwick::bench::median;
using mailwick::bench::ms;
using mailwick::bench::PaintWatcher;
using mailwick::bench::ScreenArea;
using Steady = mailwick::bench::Clock;

namespace {

// A plain IMAP client on a blocking socket: the floor's idle reader and the APPENDing sender.
class RawImap {
public:
    explicit RawImap(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        readUntil("* OK");
        command("a LOGIN ann secret\r\n", "a OK");
    }
    ~RawImap() { ::close(m_fd); }
    void send(const QByteArray &bytes) { (void)::write(m_fd, bytes.constData(), size_t(bytes.size())); }
    bool readUntil(const QByteArray &marker)
    {
        char buffer[4096];
        while (!m_read.contains(marker)) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_read.append(buffer, got);
        }
        m_read.remove(0, m_read.indexOf(marker) + marker.size());
        return true;
    }
    bool command(const QByteArray &line, const QByteArray &done)
    {
        send(line);
        return readUntil(done);
    }
    // APPEND with its literal, not waiting for the answer.
    void append(const QByteArray &message)
    {
        QByteArray crlf = message;
        crlf.replace("\n", "\r\n");
        command("p APPEND INBOX {" + QByteArray::number(crlf.size()) + "}\r\n", "+");
        send(crlf + "\r\n");
    }

private:
    int m_fd = -1;
    QByteArray m_read;
};

QByteArray roundMessage(int round)
{
    return "From: Ann Smith <ann@example.org>\nTo: Bob <bob@example.org>\nSubject: Lunch at noon"
           "\nDate: Sat, 12 Dec 2026 16:07:28 +0100\nMessage-ID: <round." + QByteArray::number(round)
           + "@example.org>\n\nSee you there.\n";
}

transparentF *openDialog()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<transparentF *>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

void closeDialogs()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<transparentF *>(window) && window->isVisible())
            window->close();
    }
    QCoreApplication::processEvents();
}

void waitEvents(int forMs)
{
    const Steady::time_point until = Steady::now() + std::chrono::milliseconds(forMs);
    while (Steady::now() < until)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

Account benchAccount(int n, int port)
{
    Account account;
    account.id = QStringLiteral("bench%1").arg(n);
    account.name = QStringLiteral("Bench %1").arg(n);
    account.host = QStringLiteral("127.0.0.1");
    account.port = port;
    account.security = AccountSecurity::Plain;
    account.user = QStringLiteral("ann");
    account.secretSource = SecretSource::Command;
    account.passwordCommand = QStringLiteral("echo secret");
    return account;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The APPEND's notice in the floor's IDLE, and the dialog's first whole paint.
void appendToPaint(int port, int rounds)
{
    RawImap sender(port);
    RawImap idler(port);
    idler.command("s SELECT INBOX\r\n", "s OK");
    // A first dialog, settled, gives the picture every later one must show.
    sender.append(roundMessage(-1));
    for (int i = 0; i < 6000 && !openDialog(); ++i)
        waitEvents(5);
    waitEvents(1500);
    transparentF *first = openDialog();
    if (!first) {
        std::fprintf(stderr, "no dialog opened for an APPENDed message\n");
        return;
    }
    const QRect area = first->geometry();
    const QByteArray whole = ScreenArea().grab(area);
    closeDialogs();
    waitEvents(300);
    std::vector<double> floor, painted;
    for (int round = 0; round < rounds; ++round) {
        idler.command("i IDLE\r\n", "+ idling");
        PaintWatcher paint(area, whole);
        const Steady::time_point start = Steady::now();
        sender.append(roundMessage(round));
        idler.readUntil("EXISTS");
        floor.push_back(ms(Steady::now() - start));
        while (!paint.seen() && ms(Steady::now() - start) < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        paint.stop();
        if (paint.seen())
            painted.push_back(ms(paint.at() - start));
        idler.command("DONE\r\n", "i OK");
        closeDialogs();
        waitEvents(200);
    }
    std::printf("APPEND -> dialog's first whole paint, median of %d: %.2f ms (dovecot's IDLE notice to a plain client: %.2f ms)\n",
                int(painted.size()), median(painted), median(floor));
}

// Ten accounts each holding INBOX in IDLE: the CPU of this process over the period, and the
// memory the accounts add.
void idleAccounts(int port, int seconds)
{
    const long before = mailwick::bench::statusKilobytes(::getpid(), "VmRSS");
    QList<Account> accounts;
    for (int n = 0; n < 10; ++n)
        accounts.append(benchAccount(n, port));
    (void)writeAccounts(accounts);
    AccountWatch watch;
    watch.start();
    const Steady::time_point start = Steady::now();
    while (ms(Steady::now() - start) < 30000) {
        bool all = true;
        for (const Account &account : accounts)
            all = all && watch.unreadCount(account.id) >= 0;
        if (all)
            break;
        waitEvents(20);
    }
    waitEvents(2000);
    const long after = mailwick::bench::statusKilobytes(::getpid(), "VmRSS");
    const double cpuBefore = cpuSeconds();
    const Steady::time_point idleStart = Steady::now();
    // The service's own event loop, as it idles.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = ms(Steady::now() - idleStart) / 1000;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("ten idle accounts over %.0f s: %.4f %% of a core (the figure asked is over ten minutes: run with 600)\n",
                wall, 100 * cpu / wall);
    std::printf("memory: %.0f kB resident more with ten accounts connected, %.0f kB each\n", double(after - before),
                double(after - before) / 10);
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    QTemporaryDir scratch;
    qputenv("MAILWICK_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/cache")));
    QApplication app(argc, argv);
    if (!mailwick::bench::haveDisplay(argv[0]))
        return 1;
    if (!haveDovecot()) {
        std::fprintf(stderr, "needs dovecot-imapd and openssl\n");
        return 1;
    }
    (void)writeSetting(setting::TimeOut, QStringLiteral("600"));
    (void)writeSetting(setting::WatchBurst, QString::number(rounds + 2));
    // Plain text on the loopback for the account and the floor alike; dovecot's "still here"
    // at its default two minutes.
    TestDovecot server;
    if (!server.start(TestDovecot::Security::Plain, {}, 120)) {
        std::fprintf(stderr, "dovecot did not start\n");
        return 1;
    }
    {
        (void)writeAccounts({benchAccount(0, server.port())});
        AccountWatch watch;
        watch.setTimeouts(10, 25 * 60);
        watch.start();
        for (int i = 0; i < 3000 && watch.unreadCount(QStringLiteral("bench0")) < 0; ++i)
            waitEvents(10);
        appendToPaint(server.port(), rounds);
    }
    idleAccounts(server.port(), seconds);
    return 0;
}
