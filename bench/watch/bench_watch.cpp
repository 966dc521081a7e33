// Watched folders: a message renamed into a watched Maildir's new/ until its dialog's first
// whole paint is on the screen (its sender's skin and every text drawn, as the X server holds it),
// beside inotify's own wake-up for the same rename; and 10,000 messages landing at once until
// every one is kept and the one summary shows it, beside a plain copy of those files.
//
//     xvfb-run -a -s "-screen 0 1280x960x24 -noreset" build/bin/bench_watch [messages] [rounds]

#include "Figures.h"
#include "PaintWatcher.h"
#include "notify/transparentF.h"
#include "records/Folders.h"
#include "settings/Settings.h"
#include "watch/MailWatch.h"

#include <QApplication>
#include <QRect>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace mailwick;
using mailwick::bench::median;
using mailwick::bench::ms;
using Steady = mailwick::bench::Clock;
using mailwick::bench::PaintWatcher;
using mailwick::bench::ScreenArea;

namespace {

QByteArray message(int n)
{
    return "From: Ann Smith <ann@example.org>\nTo: Bob <bob@example.org>\nSubject: Message "
           + QByteArray::number(n) + "\nDate: Sat, 12 Dec 2026 16:07:28 +0100\n\n"
           + QByteArray(2000, 'x') + "\n";
}

// The single message's rounds all show the same texts, so each one's whole paint is the same
// picture.
QByteArray roundMessage(int round)
{
    return "From: Ann Smith <ann@example.org>\nTo: Bob <bob@example.org>\nSubject: Lunch at noon"
           "\nDate: Sat, 12 Dec 2026 16:07:28 +0100\nMessage-ID: <round."
           + QByteArray::number(round) + "@example.org>\n\nSee you there.\n";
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
    // The sender's skin by its domain: a background picture the whole paint must show.
    const QString skin = skinsFolder() + QStringLiteral("example.org");
    QDir().mkpath(skin);
    for (const char *file : {"/background.bmp", "/picture.ico"})
        QFile::copy(QStringLiteral(MAILWICK_SKIN_EXAMPLE) + QLatin1String(file), skin + QLatin1String(file));
    (void)writeSetting(setting::AutoSkin, QStringLiteral("2"));
    // One message at a time, each a dialog of its own however quickly they follow.
    (void)writeSetting(setting::WatchBurst, QString::number(rounds + 2));

    MailWatch watch;
    watch.start();
    ExposeClock expose;
    app.installEventFilter(&expose);

    // --- one message: rename to the dialog's first whole paint, beside inotify's wake-up --------
    const auto deliver = [&](int round) {
        const QString name = QStringLiteral("round.%1").arg(round);
        write(maildir + QStringLiteral("/tmp/") + name, roundMessage(round));
        return std::pair{QFile::encodeName(maildir + QStringLiteral("/tmp/") + name),
                         QFile::encodeName(maildir + QStringLiteral("/new/") + name)};
    };
    // A first dialog, settled, gives the picture and the place every later one is drawn at.
    {
        const auto [from, to] = deliver(-1);
        ::rename(from.constData(), to.constData());
        const Steady::time_point start = Steady::now();
        while (!openDialog() && ms(Steady::now() - start) < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        waitEvents(1500);
    }
    transparentF *first = openDialog();
    if (!first) {
        std::fprintf(stderr, "no dialog opened for a message renamed into %s\n", qPrintable(maildir));
        return 1;
    }
    const QRect area = first->geometry();
    const QByteArray whole = ScreenArea().grab(area);
    waitEvents(300);
    if (whole.isEmpty() || ScreenArea().grab(area) != whole) {
        std::fprintf(stderr, "the settled dialog does not show one picture: no whole paint to wait for\n");
        return 1;
    }
    closeDialogs();
    waitEvents(200);

    const int fd = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd, QFile::encodeName(maildir + QStringLiteral("/new")).constData(), IN_MOVED_TO);
    std::vector<double> wake;
    std::vector<double> mapped;
    std::vector<double> painted;
    int unpainted = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto [from, to] = deliver(round);
        std::atomic<Steady::time_point::rep> woke{0};
        std::thread waiter([&] {
            alignas(inotify_event) char buffer[4096];
            if (::read(fd, buffer, sizeof buffer) > 0)
                woke = Steady::now().time_since_epoch().count();
        });
        QThread::msleep(20); // the waiter is asleep in read
        expose.exposed = {};
        PaintWatcher paint(area, whole);
        const Steady::time_point start = Steady::now();
        ::rename(from.constData(), to.constData());
        while (!paint.seen() && ms(Steady::now() - start) < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        paint.stop();
        waiter.join();
        wake.push_back(ms(Steady::time_point(Steady::duration(woke.load())) - start));
        if (expose.exposed != Steady::time_point{})
            mapped.push_back(ms(expose.exposed - start));
        if (paint.seen())
            painted.push_back(ms(paint.at() - start));
        else
            ++unpainted;
        closeDialogs();
        waitEvents(100); // the closed dialog leaves the screen
    }
    ::close(fd);
    std::printf("rename into new/ -> dialog's first whole paint, median of %d: %.2f ms (mapped: %.2f ms; "
                "inotify's own wake-up: %.3f ms)\n",
                int(painted.size()), median(painted), median(mapped), median(wake));
    if (unpainted)
        std::printf("  %d of %d dialogs never showed their whole paint within 10 s\n", unpainted, rounds);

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
