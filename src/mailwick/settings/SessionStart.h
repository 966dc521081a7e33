#pragma once

// Starting the resident service with the desktop session: an XDG autostart entry of the
// user's own, $XDG_CONFIG_HOME/autostart/mailwick.desktop (~/.config/autostart), that runs
// "mailwick -Schedule". The desktop reads it at log-in; nothing else does.

#include <QByteArray>
#include <QString>

namespace mailwick {

QString sessionStartEntryPath();

// The entry that starts the program at its path with -Schedule.
QByteArray sessionStartEntry(const QString &program);

// The program as the entry's Exec line names it: quoted and escaped as desktop entries want
// it wherever it holds a blank or a character a shell would read.
QString desktopExecProgram(const QString &program);

// Whether the entry is there and the desktop starts it: one the user turned off in the
// desktop's own settings (Hidden=true, X-GNOME-Autostart-enabled=false) does not count.
bool startsWithSession();

// Writes the entry (replacing one that was turned off) or removes it. False when that could
// not be done; problem then says why, with the path.
[[nodiscard]] bool setStartWithSession(bool on, const QString &program, QString *problem = nullptr);

} // namespace mailwick
