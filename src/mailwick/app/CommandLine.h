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
    QuietUsage,   // "-Quiet" or "-Resume" with what they do not take: the usage, status 2
    Nothing,      // anything else without "/": ends at once
    Notification, // anything else: notification switches
};

// The arguments after the program name, each decoded (UTF-8 when valid, else Latin-1).
QStringList programArguments(int argc, char **argv);

// The whole-line table, in order, without regard to letter case.
StartAction classifyArguments(const QString &argumentText);

// The longest quiet time, in minutes: a year.
inline constexpr qint64 kMaxQuietMinutes = 525600;

// The minutes of "-Quiet minutes": whole minutes from 1 to a year, in ASCII digits; none for
// "-Quiet" alone (until resumed) and for every text that is not Quiet.
std::optional<qint64> quietMinutes(const QString &argumentText);

// The one line that answers a QuietUsage text, without its line feed.
QString quietUsageLine();

// The text of the help box: the nine lines of the dialogs, then the quiet time's, joined by
// line feeds.
QString helpText();

} // namespace mailwick
