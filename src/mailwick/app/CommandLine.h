#pragma once

// The start-up command line as the windows part reads it: the start switches of
// StartSwitches.h, with letters folded as Qt folds them; the notification switches are read
// by records/NotificationSwitches.h. Plain logic, no windows.

#include "StartSwitches.h"
#include "records/NotificationSwitches.h"

#include <QString>

#include <optional>

namespace mailwick {

// The table of StartSwitches.h, without regard to letter case.
StartAction classifyArguments(const QString &argumentText);

// The minutes of "-Quiet minutes": whole minutes from 1 to a year, in ASCII digits; none for
// "-Quiet" alone (until resumed) and for every text that is not Quiet.
std::optional<qint64> quietMinutes(const QString &argumentText);

// The one line that answers a QuietUsage text, without its line feed.
QString quietUsageLine();

// The text of the help box: the usage that "--help" prints, without its last line feed.
QString helpText();

} // namespace mailwick
