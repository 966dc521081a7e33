#include "OutsideSession.h"

#include "platform/SessionBusClient.h"
#include "platform/X11HandOver.h"
#include "records/FileTests.h"
#include "records/MessageFiles.h"
#include "request/KeptRequest.h"
#include "request/Request.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace mailwick {

namespace {

// Shown by nobody now: kept, not left where the system may clean it away, so the report lists
// it later. The filter learns from standard error where it is.
void keepForTheReport(const NotificationSwitches &switches, const QString &path)
{
    RequestFields fields;
    fields.sender = switches.sender;
    fields.recipients = switches.recipients;
    fields.subject = switches.subject;
    fields.date = switches.date;
    fields.messagePath = path;
    const QString kept = keepRequest(fields);
    if (!kept.isEmpty())
        std::fprintf(stderr, "mailwick: the message is kept for the report as %s\n",
                     QFile::encodeName(kept).constData());
    else if (FileExists(path))
        std::fprintf(stderr, "mailwick: the message could not be kept; it is still at %s\n",
                     QFile::encodeName(path).constData());
    else
        std::fputs("mailwick: the message could not be kept (the data folder cannot be written).\n", stderr);
}

} // namespace

int notifyThroughSession(const NotificationSwitches &switches)
{
    int argc = 1;
    char name[] = "mailwick";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    // The service runs elsewhere: a relative path means the filter's own folder.
    QString path = switches.messagePath;
    if (!path.isEmpty() && QDir::isRelativePath(path))
        path = QDir::current().absoluteFilePath(path);

    const QString bus = sessionBusAddress();
    if (bus.isEmpty()) {
        std::fputs("mailwick: no display and no session bus: the notification cannot be shown.\n"
                   "mailwick: run it inside the desktop session, or make the session bus of the\n"
                   "mailwick: user reachable (DBUS_SESSION_BUS_ADDRESS or XDG_RUNTIME_DIR/bus).\n",
                   stderr);
        keepForTheReport(switches, path);
        return 2;
    }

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
        // A bus address that no longer answers (left in a terminal multiplexer or cron).
        std::fprintf(stderr, "mailwick: no display, and %s\n", qPrintable(error));
        keepForTheReport(switches, path);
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

} // namespace mailwick
