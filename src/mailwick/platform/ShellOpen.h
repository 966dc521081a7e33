#pragma once

#include <QString>

namespace mailwick {

// Opens the file with the desktop's associated program (the "open" verb); never through a
// shell. False when the desktop has no program for it; callers do not look at that.
bool shellOpen(const QString &path);

} // namespace mailwick
