#pragma once

#include <QByteArray>
#include <QString>

namespace mailwick {

// The release notes built into the program.
QByteArray builtInReleaseNotes();

// Writes the built-in notes to the path, followed by a line end, when no file is there; an
// existing file is never rewritten, so a user's edits survive. The file appears whole or not
// at all. True when the file is there afterwards.
bool ensureReleaseNotes(const QString &path);

} // namespace mailwick
