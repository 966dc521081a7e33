// Watched folders: a message renamed into a watched Maildir's new/ until its dialog is on the
// screen, beside inotify's own wake-up for the same rename; and 10,000 messages landing at
// once until every one is kept and the one summary shows it, beside a plain copy of those files.
//
//     xvfb-run -a -s "-screen 0 1280x960x24 -noreset" build/bin/bench_watch [messages] [rounds]

#include "Figures.h"
#include "notify/transparentF.h"
#include "records/Folders.h"
#include "settings/Settings.h"
#include "watch/MailWatch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace mailwick;
using mailwick::bench::median;
using mailwick::bench::ms;
using Steady = mailwick::bench::Clock;

namespace {

QByteArray message(int n)
{
    return "From: Ann Smith <ann@example.org>\nTo: Bob <bob@example.org>\nSubject: Message "
           + QByteArray::number(n) + "\nDate: Sat, 12 Dec 2026 16:07:28 +0100\n\n"
           + QByteArray(2000, 'x') + "\n";
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The moment a dialog's window is exposed: mapped by the X server and ready to be drawn.
class ExposeClock : public QObject {
public:
    Steady::time_point exposed{};
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose || exposed != Steady::time_point{})
            return false;
        // Exposed is the dialog's native window, not the widget.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<transparentF *>(window) && window->windowHandle() == watched) {
                exposed = Steady::now();
                break;
            }
        }
        return false;
    }
};

// open, read, write, close: what cp does for each file.
void plainCopy(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    char buffer[64 * 1024];
    ssize_t got;
    while (in >= 0 && out >= 0 && (got = ::read(in, buffer, sizeof buffer)) > 0)
        if (::write(out, buffer, size_t(got)) != got)
            break;
    ::close(in);
    ::close(out);
}

QMessageBox *summary()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("watchSummary") && window->isVisible())
            return qobject_cast<QMessageBox *>(window);
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    const int messages = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    QTemporaryDir scratch;
    qputenv("MAILWICK_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/cache")));
    QApplication app(argc, argv);
    const QString maildir = scratch.path() + QStringLiteral("/Maildir");
    for (const char *part : {"/new", "/cur", "/tmp"})
        QDir().mkpath(maildir + QLatin1String(part));
    (void)writeList(setting::WatchFolders, {maildir});
    (void)writeSetting(setting::TimeOut, QStringLiteral("600"));
    // One message at a time, each a dialog of its own however quickly they follow.
    (void)writeSetting(setting::WatchBurst, QString::number(rounds + 1));

    MailWatch watch;
    watch.start();
    ExposeClock expose;
    app.installEventFilter(&expose);

    // --- one message: rename to mapped dialog, beside inotify's wake-up ------------------------
    const int fd = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd, QFile::encodeName(maildir + QStringLiteral("/new")).constData(), IN_MOVED_TO);
    std::vector<double> wake;
    std::vector<double> mapped;
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("round.%1").arg(round);
        write(maildir + QStringLiteral("/tmp/") + name, message(round));
        std::atomic<Steady::time_point::rep> woke{0};
        std::thread waiter([&] {
            alignas(inotify_event) char buffer[4096];
            if (::read(fd, buffer, sizeof buffer) > 0)
                woke = Steady::now().time_since_epoch().count();
        });
        QThread::msleep(20); // the waiter is asleep in read
        expose.exposed = {};
        const Steady::time_point start = Steady::now();
        ::rename(QFile::encodeName(maildir + QStringLiteral("/tmp/") + name).constData(),
                 QFile::encodeName(maildir + QStringLiteral("/new/") + name).constData());
        while (expose.exposed == Steady::time_point{} && ms(Steady::now() - start) < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        waiter.join();
        wake.push_back(ms(Steady::time_point(Steady::duration(woke.load())) - start));
        mapped.push_back(ms(expose.exposed - start));
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<transparentF *>(window) && window->isVisible())
                window->close();
        }
        QCoreApplication::processEvents();
    }
    ::close(fd);
    std::printf("rename into new/ -> mapped dialog, median of %d: %.2f ms (inotify's own wake-up: %.3f ms)\n",
                rounds, median(mapped), median(wake));

    // --- a flood: every message kept, one summary ----------------------------------------------
    (void)writeSetting(setting::WatchBurst, QStringLiteral("5"));
    const QString source = scratch.path() + QStringLiteral("/restore");
    QDir().mkpath(source);
    for (int n = 0; n < messages; ++n)
        write(source + QStringLiteral("/flood.%1").arg(n), message(n));
    ::sync();
    // The floor: a plain copy of the same files into a folder of the same file system.
    const QString copies = scratch.path() + QStringLiteral("/copies");
    QDir().mkpath(copies);
    Steady::time_point start = Steady::now();
    for (int n = 0; n < messages; ++n)
        plainCopy(source + QStringLiteral("/flood.%1").arg(n), copies + QStringLiteral("/flood.%1").arg(n));
    const double copyMs = ms(Steady::now() - start);
    ::sync(); // the copies' own flush is not the watch's to pay
    // Landing: each renamed from the restore into new/, as a restore or a first sync puts them.
    const int keptBefore = int(QDir(messagesFolder()).entryList(QDir::Files).size());
    // Landed by a thread of its own, as a sync tool lands them beside the running service,
    // which takes them up meanwhile.
    std::vector<QByteArray> from, to;
    for (int n = 0; n < messages; ++n) {
        from.push_back(QFile::encodeName(source + QStringLiteral("/flood.%1").arg(n)));
        to.push_back(QFile::encodeName(maildir + QStringLiteral("/new/flood.%1").arg(n)));
    }
    std::atomic<Steady::time_point::rep> landedAt{0};
    start = Steady::now();
    std::thread lander([&] {
        for (size_t n = 0; n < from.size(); ++n)
            ::rename(from[n].constData(), to[n].constData());
        landedAt = Steady::now().time_since_epoch().count();
    });
    while (ms(Steady::now() - start) < 600000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (QMessageBox *box = summary(); box && box->property("watchCount").toInt() >= messages)
            break;
    }
    lander.join();
    const Steady::time_point landed{Steady::duration(landedAt.load())};
    const double landing = ms(landed - start);
    const double flood = ms(Steady::now() - start);
    const double afterLanding = ms(Steady::now() - landed);
    const int kept = int(QDir(messagesFolder()).entryList(QDir::Files).size()) - keptBefore;
    int dialogs = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        dialogs += qobject_cast<transparentF *>(window) && window->isVisible();
    int summaries = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        summaries += window->objectName() == QLatin1String("watchSummary") && window->isVisible();
    std::printf("%d messages landing at once (renames: %.0f ms): kept %d, %d summary saying \"%s\", %d dialogs, in %.0f ms\n",
                messages, landing, kept, summaries, summary() ? qPrintable(summary()->text()) : "none", dialogs, flood);
    std::printf("  of which after the last rename: %.0f ms\n", afterLanding);
    std::printf("plain copy of those files: %.0f ms; flood / plain copy: %.2f from the first rename, %.2f from the last\n",
                copyMs, flood / copyMs, afterLanding / copyMs);
    return 0;
}
