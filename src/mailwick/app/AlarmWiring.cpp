#include "AlarmWiring.h"

#include "reminders/scheduleF.h"
#include "report/reportF.h"

namespace mailwick {

AlarmCheck alarmCheckFor(std::shared_ptr<AlarmFiring> firing)
{
    return [firing](const AlarmRow &row) {
        const ListedAlarm listed{row.key, row.mode, row.alarmText, row.interval,
                                 row.sender, row.subject, row.recipients, row.sentText};
        firing->check(listed, [update = row.update](const QString &, const RowAlarm &alarm) {
            // The row's own list decides whether it is still the row that fired.
            if (update)
                update(alarm.tag, alarm.alarm);
        });
    };
}

void installAlarmFiring()
{
    setDefaultAlarmCheck(alarmCheckFor(std::make_shared<AlarmFiring>()));
    // The report of the editor's own process shows a new alarm at once; other processes read
    // the rewritten file at their next scan.
    scheduleF::setAlarmWrittenHandler([](const QString &path) {
        if (reportF *report = reportF::instance())
            report->scanner()->refresh({path});
    });
}

} // namespace mailwick
