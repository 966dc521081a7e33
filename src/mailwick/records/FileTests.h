#pragma once

#include <QString>

namespace mailwick {

// The path a file operation uses for a path given in a request: trailing blanks of its last
// part removed (the cut command line leaves a blank before the next switch).
QString fileSystemPath(const QString &path);

// True when the path names an existing regular file and is at least 5 characters long.
bool fileExists(const QString &path);
// True when the folder (a path ending in "/") exists, so listing it finds at least itself.
bool folderHasEntries(const QString &folderPath);

} // namespace mailwick
