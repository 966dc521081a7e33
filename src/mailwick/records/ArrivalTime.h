#pragma once

#include <QDateTime>
#include <QString>

#include <time.h>

namespace mailwick {

// The file's creation time where the file system records it, else its modification time,
// in local time; invalid when the file is missing. When the modification time is the earlier
// of the two it is taken: a header rewrite replaces the file by a new one (a new creation
// time) and sets the new file's modification time back to the old arrival time.
QDateTime fileCreationTime(const QString &path);
// The same time of an open file (a link is not followed), for carrying it over to the file
// that replaces it; false when it cannot be read.
bool arrivalStamp(int fd, struct timespec &stamp);

// A time format with its time-zone fields ("t" to "tttt") and the blanks around them removed.
QString timeFormatWithoutZone(const QString &format);
// The system locale's long time format without its time zone.
QString longTimeFormatWithoutZone();

// The arrival time of a message file: its creation time as a time of day in the long time
// format; empty when the file is missing.
QString arrivalTime(const QString &path);

} // namespace mailwick
