#pragma once

// How a row of the report shows the fields of its message file: the sent time taken from the
// date text, the alarm column and the time keys the time columns sort by.

#include <QString>
#include <QTime>

namespace mailwick {

// A time of day as people and the alarm editor write it: "14:30", "2:30:00 PM", "9:05".
// Invalid when the text is no such time.
QTime parseTimeOfDay(const QString &text);

// True when the text reads as a time of day or as a date (with or without a time).
bool isDateOrTime(const QString &text);

// The time token of a "Date" header: the first blank-separated piece that holds ":" and is
// longer than 4 characters, read as a time; invalid when there is none or it is no time.
QTime sentTime(const QString &dateText);

// The Alarm column: the alarm time text as read when it is a date or a time, else "--".
QString alarmColumnText(const QString &alarmTime);
inline const QString kNoAlarm = QStringLiteral("--");
inline const QString kNoDate = QStringLiteral("No Date");

// A time of day as the report shows it: the system's long time format without a zone.
QString reportTimeText(const QTime &time);

} // namespace mailwick
