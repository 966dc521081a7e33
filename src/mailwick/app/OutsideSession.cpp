#include "OutsideSession.h"

#include "Request.h"
#include "about/ProjectIdentity.h"
#include "platform/SessionBusClient.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

namespace mailwick {

namespace {

const char kUsage[] =
    "Usage: mailwick [/m=MESSAGE-FILE] [/f=SENDER] [/t=RECIPIENTS] [/s=SUBJECT] [/d=DATE]\n"
    "                [/skin=SKIN] [/type=N]\n"
    "       mailwick -Report | -Schedule | -Options | -About | -Vantor | -Notify | -Embedding\n"
    "       mailwick /? | --help | --version\n"
    "\n"
    "Shows a notification window for one e-mail message. A mail filter passes the path of the\n"
    "message it has just saved with /m=; the window reads sender, recipients, subject and date\n"
    "from it and moves it into the messages folder. The arguments are joined with blanks and\n"
    "cut before each \"/\" that starts a switch, so paths keep their slashes.\n"
    "\n"
    "  -Report     the list of kept messages (\"Bulletin Board\")\n"
    "  -Schedule   the reminder service: the list, hidden, firing the reminders\n"
    "  -Options    the options dialog\n"
    "  -About      the about window\n"
    "  -Vantor     the scrolling history of kept messages\n"
    "  -Notify     a plain \"New Mail\" box\n"
    "  -Embedding  serve requests on the session bus (started by the bus)\n"
    "\n"
    "Without a display (as under a mail delivery agent) the notification is handed to the\n"
    "session's service over the user's session bus and mailwick returns at once.\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/Mailwick/Mailwick.conf. Messages, faces and skins:\n"
    "$MAILWICK_HOME, else $XDG_DATA_HOME/mailwick. See mailwick(1).\n";

} // namespace

std::optional<int> printInformation(int argc, char **argv)
{
    if (argc != 2)
        return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("mailwick %d.%d.%d\n", project::kVersionMajor, project::kVersionMinor,
                    project::kVersionPatch);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return std::nullopt;
}

int notifyThroughSession(const NotificationSwitches &switches)
{
    int argc = 1;
    char name[] = "mailwick";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const QString bus = sessionBusAddress();
    if (bus.isEmpty()) {
        std::fputs("mailwick: no display and no session bus: the notification cannot be shown.\n"
                   "mailwick: run it inside the desktop session, or make the session bus of the\n"
                   "mailwick: user reachable (DBUS_SESSION_BUS_ADDRESS or XDG_RUNTIME_DIR/bus).\n",
                   stderr);
        return 2;
    }
    // The service runs elsewhere: a relative path means the filter's own folder.
    QString path = switches.messagePath;
    if (!path.isEmpty() && QDir::isRelativePath(path))
        path = QDir::current().absoluteFilePath(path);

    BusRequest request;
    request.strOd = switches.sender;
    request.strPredmet = switches.subject;
    request.strZa = switches.recipients;
    request.strDatum = switches.date;
    request.DatPoruka = path;
    request.opcija = OptionArguments;
    request.CustomSkin = switches.skin;
    QString error;
    if (!sendRequestToSession(bus, request, &error)) {
        std::fprintf(stderr, "mailwick: no display, and %s\n", qPrintable(error));
        return 3;
    }
    return 0;
}

bool displayUsable()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("QT_QPA_PLATFORM") != "xcb")
        return true; // another platform plug-in was asked for: it knows its own needs
    return displayReachable();
}

bool requireDisplay()
{
    if (displayUsable())
        return true;
    std::fputs("mailwick: cannot open the X display (is DISPLAY set?).\n", stderr);
    return false;
}

} // namespace mailwick
