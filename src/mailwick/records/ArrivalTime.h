#pragma once

#include <QDateTime>
#include <QString>

namespace mailwick {

// The file's creation time where the file system records it, else its modification time,
// in local time; invalid when the file is missing.
QDateTime fileCreationTime(const QString &path);

// A time format with its time-zone fields ("t" to "tttt") and the blanks around them removed.
QString timeFormatWithoutZone(const QString &format);
// The system locale's long time format without its time zone.
QString longTimeFormatWithoutZone();

// The arrival time of a message file: its creation time as a time of day in the long time
// format; empty when the file is missing.
QString arrivalTime(const QString &path);

} // namespace mailwick
