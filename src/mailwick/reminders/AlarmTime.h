#pragma once

// Alarm times as text: what the editor writes into "X-Alarm-Time", what the report shows in
// its Alarm column, and what the firing check compares.

#include <QString>
#include <QTime>

#include <optional>

namespace mailwick {

// A time of day written as hours and minutes, with or without seconds, on the 24-hour clock
// or with AM/PM ("14:30", "9:15:00", "2:45:00 PM"), or in the system's own time formats.
// Nothing when the text is empty or holds no valid time ("25:00", "915").
std::optional<QTime> parseTimeText(const QString &text);

// The system's default time format: its long time format without the time zone.
QString defaultTimeText(const QTime &time);

// The default time text cut before the seconds ("9:15", "21:15"); the whole text when its
// first ":" is not the second or third character.
QString shortTimeText(const QTime &time);

// "HH:mm": two alarm times match when these are equal.
QString minuteKey(const QTime &time);

} // namespace mailwick
