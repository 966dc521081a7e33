#pragma once

#include <QString>

namespace mailwick {

// Whether the desktop names a program that opens the file's kind (xdg-mime); true when it
// cannot be asked.
bool desktopHasProgramFor(const QString &path);

// Opens the file with the desktop's associated program (the "open" verb); never through a
// shell. False when the desktop has no program for it.
bool shellOpen(const QString &path);

} // namespace mailwick
