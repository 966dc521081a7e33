#pragma once

// How a row of the report shows the fields of its message file: the sent time taken from the
// date text, the time columns, the alarm column and the keys the time columns sort by.

#include <QDateTime>
#include <QString>
#include <QTime>

namespace mailwick {

// A time of day as people and the alarm editor write it: "14:30", "2:30:00 PM", "9:05".
// Invalid when the text is no such time.
QTime parseTimeOfDay(const QString &text);

// True when the text reads as a time of day or as a date (with or without a time).
bool isDateOrTime(const QString &text);

// The Alarm column: the alarm time text as read when it is a date or a time, else "--".
QString alarmColumnText(const QString &alarmTime);
inline const QString kNoAlarm = QStringLiteral("--");
inline const QString kNoDate = QStringLiteral("No Date");

// The whole "Date" header with its zone (RFC 5322, comments and the old zone names
// included); invalid when it cannot be read.
QDateTime sentDateTime(const QString &dateText);

// A time column's cell: in local time, the time alone on the day "today", else the date and
// the time, both in the system's short forms; empty for an invalid time.
QString reportDateTimeText(const QDateTime &when, const QDate &today);

// What a time column sorts by: the moment itself, so yesterday 23:00 comes before today
// 08:00; a cell without a time after every time.
qint64 timeSortKey(const QDateTime &when);

} // namespace mailwick
