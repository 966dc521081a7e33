#pragma once

// The start-up command line: the whole-line switches; the notification switches are read by
// records/NotificationSwitches.h. Plain logic, no windows.

#include "records/NotificationSwitches.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mailwick {

enum class StartAction {
    Help,         // shorter than 2 characters, or "/?"
    Embedding,    // "-Embedding": serve requests from other programs
    Notify,       // "-Notify": the "New Mail" box
    About,        // "-About"
    Options,      // "-Options"
    Report,       // "-Report"
    Schedule,     // "-Schedule": the report window, hidden
    Vantor,       // "-Vantor": the history ticker
    Quiet,        // "-Quiet" or "-Quiet minutes": keep messages without windows
    Resume,       // "-Resume": end the quiet time, with its summary
    Nothing,      // anything else without "/": ends at once
    Notification, // anything else: notification switches
};

// The arguments after the program name, each decoded (UTF-8 when valid, else Latin-1).
QStringList programArguments(int argc, char **argv);

// The whole-line table, in order, without regard to letter case.
StartAction classifyArguments(const QString &argumentText);

// The minutes of "-Quiet minutes"; none for "-Quiet" alone (until resumed).
std::optional<qint64> quietMinutes(const QString &argumentText);

// The text of the help box: nine lines joined by line feeds.
QString helpText();

} // namespace mailwick
