#include "OutsideSession.h"

#include "platform/SessionBusClient.h"
#include "platform/X11Display.h"
#include "records/FileTests.h"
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
void keepForTheReport(const RequestFields &fields)
{
    const QString kept = keepRequest(fields);
    if (!kept.isEmpty())
        std::fprintf(stderr, "mailwick: the message is kept for the report as %s\n",
                     QFile::encodeName(kept).constData());
    else if (fileExists(fields.messagePath))
        std::fprintf(stderr, "mailwick: the message could not be kept; it is still at %s\n",
                     QFile::encodeName(fields.messagePath).constData());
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

    RequestFields fields;
    applySwitches(fields, switches);
    // The service runs elsewhere: a relative path means the filter's own folder.
    if (!fields.messagePath.isEmpty() && QDir::isRelativePath(fields.messagePath))
        fields.messagePath = QDir::current().absoluteFilePath(fields.messagePath);

    const QString bus = sessionBusAddress();
    if (bus.isEmpty()) {
        std::fputs("mailwick: no display and no session bus: the notification cannot be shown.\n"
                   "mailwick: run it inside the desktop session, or make the session bus of the\n"
                   "mailwick: user reachable (DBUS_SESSION_BUS_ADDRESS or XDG_RUNTIME_DIR/bus).\n",
                   stderr);
        keepForTheReport(fields);
        return 2;
    }

    BusRequest request;
    request.strOd = fields.sender;
    request.strPredmet = fields.subject;
    request.strZa = fields.recipients;
    request.strDatum = fields.date;
    request.DatPoruka = fields.messagePath;
    request.opcija = OptionArguments;
    request.CustomSkin = fields.skin;
    QString error;
    switch (sendRequestToSession(bus, request, &error)) {
    case SessionSend::Delivered:
        break;
    case SessionSend::NotSent:
        // A bus address that no longer answers (left in a terminal multiplexer or cron), or a
        // bus daemon that hangs.
        std::fprintf(stderr, "mailwick: no display, and %s\n", qPrintable(error));
        keepForTheReport(fields);
        return 3;
    case SessionSend::Unconfirmed:
        // The service may hold the request and take the file over when it gets to it: a copy
        // kept here as well would be told twice.
        std::fprintf(stderr, "mailwick: no display, and %s\n", qPrintable(error));
        if (fileExists(fields.messagePath))
            std::fprintf(stderr, "mailwick: the request was sent, so the message is left for the service at %s\n",
                         QFile::encodeName(fields.messagePath).constData());
        else
            std::fputs("mailwick: the request was sent, so it is not kept here as well.\n", stderr);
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
