#include "AlarmWiring.h"

#include "reminders/scheduleF.h"
#include "report/ReportModel.h"
#include "report/reportF.h"

namespace mailwick {

AlarmCheck alarmCheckFor(std::shared_ptr<AlarmFiring> firing)
{
    return [firing](const AlarmRow &row) {
        const ListedAlarm listed{row.key, row.mode, row.alarmText, row.interval,
                                 row.sender, row.subject, row.recipients, row.sentText};
        firing->check(listed, [list = row.list, identity = row.identity](const QString &key, const RowAlarm &alarm) {
            // The list may have gone with its window, or the row with its file; a row read
            // again meanwhile (an alarm set while the notification was open) keeps what its
            // file says.
            if (!list)
                return;
            const ReportRow *now = list->findKey(key);
            if (!now || !(now->identity == identity))
                return;
            list->setAlarmMode(key, alarm.tag);
            list->setAlarmText(key, alarm.alarm);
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
