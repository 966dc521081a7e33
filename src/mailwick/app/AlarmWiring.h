#pragma once

// The report's scan checks each listed row; the reminders decide whether it fires and how
// the row looks afterwards.

#include "reminders/AlarmFiring.h"
#include "report/ReportScan.h"

#include <memory>

namespace mailwick {

AlarmCheck alarmCheckFor(std::shared_ptr<AlarmFiring> firing);

// Start-up: every report list fires alarms from now on.
void installAlarmFiring();

} // namespace mailwick
