#pragma once

// The notification switches ("/m=", "/f=", ...) of a command line or of a hand-over text: how
// the text is cut and read. Plain logic, no windows.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <string_view>

namespace mailwick {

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

// The argument text as the light start read it (SwitchText.h's argumentText, UTF-8), every
// character kept: the same text as the decoded arguments joined.
QString fromArgumentText(std::string_view argumentText);

// Cuts before every "/" that is immediately followed by a switch prefix; the text before the
// first such "/" is a piece of its own. Every other "/" belongs to a value.
QStringList cutSwitches(const QString &argumentText);

enum class SwitchReading {
    StartUp, // with "type=", the skin name trimmed of trailing blanks
    HandOver // without "type=", the skin name as it stands
};

// Walks the pieces from the last to the first, so the first occurrence of a switch wins.
NotificationSwitches parseSwitches(const QString &argumentText, SwitchReading reading);

} // namespace mailwick
