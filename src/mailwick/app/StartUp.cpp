#include "StartUp.h"

#include "AlarmWiring.h"
#include "CommandLine.h"
#include "Embedding.h"
#include "LightStart.h"
#include "Usage.h"
#include "OutsideSession.h"
#include "ResidentService.h"
#include "about/aboutF.h"
#include "notify/NotificationPlace.h"
#include "options/OptionsHooks.h"
#include "options/optionsF.h"
#include "platform/FileLock.h"
#include "platform/WindowHook.h"
#include "records/AbandonedFiles.h"
#include "records/Clock.h"
#include "records/Folders.h"
#include "reminders/Reminders.h"
#include "report/reportF.h"
#include "request/ClassNewMail.h"
#include "records/SwitchText.h"
#include "request/NotificationRoad.h"
#include "request/QuietSummary.h"
#include "request/QuietTime.h"
#include "request/ReadyDialogs.h"
#include "settings/SettingsStore.h"
#include "ticker/scrollF.h"
#include "windows/Accessibility.h"
#include "windows/ProcessLife.h"
#include "windows/SummaryBox.h"
#include "windows/WindowOpeners.h"
#include "watch/WatchSnapshot.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mailwick {

namespace {

// Qt places windows at screen positions and finds windows by title only on X11. A Wayland
// platform asked for (perhaps the desktop's default for every program) goes through XWayland
// instead of ending in Qt's abort when its plug-in or compositor is missing.
void preferX11()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (platform.trimmed().startsWith("wayland")) {
        std::fprintf(stderr, "mailwick: QT_QPA_PLATFORM=%s: the windows need X11; using xcb instead.\n",
                     platform.constData());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

// The usage as the terminal shows it: its lines are broken between switches, so the box
// never breaks one itself (it would, in the middle of an example's switch), and its columns
// line up in a fixed-pitch font.
QString helpBoxText()
{
    return QStringLiteral("<div style=\"font-family: monospace; white-space: pre;\">")
        + helpText().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
        + QStringLiteral("</div>");
}

void showHelp()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Command-Line Parameters"),
                    helpBoxText(), QMessageBox::Ok);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

void showNotifyBox()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("New Mail"),
                    QStringLiteral("You've got mail!"), QMessageBox::Ok);
    box.exec();
}

// True in the process that started: a detached process (a new session, its standard files on
// /dev/null, no longer its child) goes on in its place. False in that detached process, or
// when none could be made: the caller goes on itself.
bool detachedForWindow()
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild > 0 ? 0 : 1);
        if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
            for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                ::dup2(null, fd);
            if (null > STDERR_FILENO)
                ::close(null);
        }
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int serveNotification(QApplication &app, const NotificationSwitches &switches)
{
    QTimer::singleShot(0, &app, [switches] {
        Request request;
        applySwitches(request.fields, switches);
        openNotification(std::move(request), [] {
            // Windows handed over meanwhile keep the process; the last of them ends it.
            QTimer::singleShot(0, [] {
                if (heldWindowCount() == 0)
                    QApplication::quit();
            });
        });
    });
    return app.exec();
}

// "-Report" shows the report window; "-Schedule" is the resident service, which counts the
// kept messages, fires reminders and puts up the status icon, and shows the report on demand.
// The process lives while it holds a window, shown or hidden.
int serveReport(QApplication &app, bool shown)
{
    if (!shown && !claimResidentService()) {
        std::fputs("mailwick: the resident service (-Schedule) runs already.\n", stderr);
        return 0;
    }
    if (shown) {
        reportF::open(true);
    } else {
        serveResident();
        // Every notification of the resident service is a hand-over: its window waits built.
        keepDialogsReady();
    }
    const int status = app.exec();
    leaveResident();
    return status;
}

// Looked at once: each look opens a connection to the server.
class DisplayLook {
public:
    bool there()
    {
        if (!m_usable)
            m_usable = displayUsable();
        return *m_usable;
    }

private:
    std::optional<bool> m_usable;
};

// "-Quiet": kept in the settings, it outlasts this process, which ends at once.
int startQuiet(const QString &argumentText)
{
    const std::optional<qint64> minutes = quietMinutes(argumentText);
    const qint64 now = systemClock()().toSecsSinceEpoch();
    if (!startQuietTime(now, minutes)) {
        std::fprintf(stderr, "mailwick: %s; no quiet time was started or changed.\n",
                     qPrintable(settingsWriteProblem()));
        return 1;
    }
    if (!minutes)
        std::printf("Quiet until -Resume.\n");
    else
        std::printf("Quiet until %s.\n",
                    qPrintable(QLocale::system().toString(QDateTime::fromSecsSinceEpoch(now + *minutes * 60),
                                                          QLocale::ShortFormat)));
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// "-Resume": the exit code, or none when the summary of the ended quiet time (in resumed)
// wants a window.
std::optional<int> resumeFromTerminal(DisplayLook &display, std::optional<QuietTime> &resumed)
{
    // Ended here, before any window: of several -Resume at once one gets the quiet time.
    const QuietEnd end = endQuietTime();
    if (!end.written) {
        std::fprintf(stderr, "mailwick: %s; the quiet time goes on.\n", qPrintable(settingsWriteProblem()));
        return 1;
    }
    if (!end.ended)
        return 0;
    if (quietTimeBroughtSomething(*end.ended) && display.there()) {
        resumed = end.ended;
        // The terminal gets its prompt back at once: the ending is stored, and a process
        // of its own shows the summary.
        if (detachedForWindow())
            return 0;
        return std::nullopt;
    }
    // A summary of nothing would only be closed: a line says it is over. Without a window
    // to show the summary in, it goes to the terminal.
    const QString line = quietTimeBroughtSomething(*end.ended)
        ? quietSummaryText(end.ended->messages, end.ended->reminders)
        : quietNothingText();
    std::printf("%s\n", qPrintable(line));
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// What a start does before the display is opened: the exit code when that is all, none when
// the process goes on to its windows (with the switches of a notification, or the quiet time
// a summary is shown for).
std::optional<int> startBeforeWindows(StartAction action, const QString &argumentText, int16_t type,
                                      DisplayLook &display, NotificationSwitches &switches,
                                      std::optional<QuietTime> &resumed)
{
    switch (action) {
    case StartAction::Nothing:
        return 0;
    case StartAction::QuietUsage:
        std::fprintf(stderr, "%s\n", qPrintable(quietUsageLine()));
        return 2;
    case StartAction::Quiet:
        return startQuiet(argumentText);
    case StartAction::Resume:
        return resumeFromTerminal(display, resumed);
    case StartAction::Help:
        // A terminal without a display reads the usage there.
        if (!display.there()) {
            std::fputs(usageText(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        return std::nullopt;
    case StartAction::Notification:
        if (type != kShownNotificationType)
            return 0;
        switches = parseSwitches(argumentText, SwitchReading::StartUp);
        // A mail filter outside the desktop session: the session's service shows it.
        if (!display.there())
            return notifyThroughSession(switches);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// What every window of the process may open or call, set once the application is there.
void installWindowHooks()
{
    installAccessibleKinds();
    // What killed rewrites left behind.
    removeAbandonedCopies(messagesFolder());
    windowOpeners().about = [] { (new aboutF)->show(); };
    windowOpeners().options = [] { showOptions(); };
    optionsHooks().watchSnapshot = [](const QString &path) { return writeWatchSnapshot(path); };
    optionsHooks().startService = [] {
        return QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("-Schedule")});
    };
    installReminders();
    installAlarmFiring();
    // The process lives while it holds a window, shown or hidden, not while one is visible.
    QApplication::setQuitOnLastWindowClosed(false);
    setLastWindowGoneHandler([] { QApplication::quit(); });
    windowOpeners().report = [] { reportF::open(true); };
    windowOpeners().resume = [] { return resumeFromQuiet().written; };
    setSummaryBoxPlacer(placeSummaryBox);
    setHandOverHandler([](const std::string &text, std::function<void()> held) {
        ClassNewMail::receiveHandOver(QString::fromStdString(text), std::move(held));
    });
}

// The windows a start asks for, once the display is open; the process's exit code.
int serveWindows(QApplication &app, StartAction action, const NotificationSwitches &switches,
                 const std::optional<QuietTime> &resumed)
{
    switch (action) {
    case StartAction::Help:
        showHelp();
        return 0;
    case StartAction::Notify:
        showNotifyBox();
        return 0;
    case StartAction::Notification:
        return serveNotification(app, switches);
    case StartAction::Embedding:
        return serveEmbedding();
    case StartAction::Report:
        return serveReport(app, true);
    case StartAction::Schedule:
        return serveReport(app, false);
    case StartAction::About:
        windowOpeners().about();
        return app.exec();
    case StartAction::Vantor:
        (new scrollF)->show();
        return app.exec();
    case StartAction::Options:
        showOptions();
        return app.exec();
    case StartAction::Resume:
        showQuietSummary(resumed->messages, resumed->reminders);
        return app.exec();
    case StartAction::Quiet:
        return 0;
    case StartAction::QuietUsage:
        return 2;
    case StartAction::Nothing:
        // These windows come later; until then the process ends without one.
        return 0;
    }
    return 0;
}

} // namespace

int startUp(char *programName, std::string_view argumentTextUtf8, int16_t type, void (*displayOpened)())
{
    const QString argumentText = fromArgumentText(argumentTextUtf8);
    const StartAction action = classifyArguments(argumentText);
    if (action != StartAction::Nothing)
        preferX11(); // before the display is looked at
    // Before the first write: -Quiet and -Resume write without a window.
    setSettingsWriteTurn([] { return std::make_shared<FileLock>(settingsWriteLockPath()); });

    DisplayLook display;
    NotificationSwitches switches;
    std::optional<QuietTime> resumed; // a quiet time ended, whose summary wants a window
    if (const std::optional<int> status =
            startBeforeWindows(action, argumentText, type, display, switches, resumed))
        return *status;

    if (!display.there()) {
        std::fputs("mailwick: cannot open the X display (is DISPLAY set?).\n", stderr);
        return 1;
    }
    // Qt sees the program's name alone: every other word is the filter's message text, never
    // a Qt option ("-display", "-platform", "-style", "-reverse" ...). The display and the
    // platform come from the environment.
    static char defaultName[] = "mailwick";
    static int qtArgc = 1;
    static char *qtArgv[] = {programName ? programName : defaultName, nullptr};
    QApplication app(qtArgc, qtArgv);
    if (displayOpened)
        displayOpened();
    QApplication::setApplicationName(QStringLiteral("Mailwick"));
    QApplication::setOrganizationName(QStringLiteral("Mailwick"));
    installWindowHooks();
    return serveWindows(app, action, switches, resumed);
}

} // namespace mailwick
