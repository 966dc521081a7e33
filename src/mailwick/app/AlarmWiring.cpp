#include "AlarmWiring.h"

#include "report/ReportModel.h"

namespace mailwick {

AlarmCheck alarmCheckFor(std::shared_ptr<AlarmFiring> firing)
{
    return [firing](const AlarmRow &row) {
        const ListedAlarm listed{row.key, row.mode, row.alarmText, row.interval,
                                 row.sender, row.subject, row.recipients, row.sentText};
        firing->check(listed, [list = row.list](const QString &key, const RowAlarm &alarm) {
            // The list may have gone with its window, or the row with its file.
            if (!list)
                return;
            list->setAlarmMode(key, alarm.tag);
            list->setAlarmText(key, alarm.alarm);
        });
    };
}

void installAlarmFiring()
{
    setDefaultAlarmCheck(alarmCheckFor(std::make_shared<AlarmFiring>()));
}

} // namespace mailwick
