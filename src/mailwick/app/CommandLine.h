#pragma once

// The start-up command line: the whole-line switches and the notification switches
// ("/m=", "/f=", ...). Plain logic, no windows.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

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
    Nothing,      // anything else without "/": ends at once
    Notification, // anything else: notification switches
};

struct NotificationSwitches {
    QString messagePath; // m=
    QString sender;      // f=
    QString recipients;  // t=
    QString subject;     // s=
    QString date;        // d=
    QString skin;        // skin=
    qint16 type = 1;     // type=
};

// One argument's bytes as text: each switch value (the bytes from one "/" + switch prefix to
// the next) is UTF-8 when it is valid UTF-8, else Latin-1, whatever the locale. A mail filter
// often runs under the C locale and hands over Latin-1 header text beside a UTF-8 path.
QString decodeArgument(QByteArrayView bytes);

// argv[1..] joined with single blanks.
QString joinArguments(const QStringList &arguments);

// The whole-line table, in order, without regard to letter case.
StartAction classifyArguments(const QString &argumentText);

// Cuts before every "/" that is immediately followed by a switch prefix; the text before the
// first such "/" is a piece of its own. Every other "/" belongs to a value.
QStringList cutSwitches(const QString &argumentText);

enum class SwitchReading {
    StartUp, // with "type=", the skin name trimmed of trailing blanks
    HandOver // without "type=", the skin name as it stands
};

// Walks the pieces from the last to the first, so the first occurrence of a switch wins.
NotificationSwitches parseSwitches(const QString &argumentText, SwitchReading reading);

// The text of the help box: nine lines joined by line feeds.
QString helpText();

} // namespace mailwick
