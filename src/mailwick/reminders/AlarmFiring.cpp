#include "AlarmFiring.h"

#include "AlarmEditing.h"
#include "AlarmTime.h"
#include "request/NotificationRoad.h"
#include "settings/QuietState.h"

namespace mailwick {

bool alarmDue(qint16 tag, const QString &alarm, const QTime &now)
{
    // Other modes are off, as the editor reads them: they would fire again at every scan.
    if (tag < AlarmMorning || tag > AlarmOnce)
        return false;
    const std::optional<QTime> time = parseTimeText(alarm);
    return time && minuteKey(*time) == minuteKey(now);
}

RowAlarm afterFiring(const RowAlarm &row, int interval, const QTime &now)
{
    if (row.tag != AlarmRepeat)
        return {AlarmNone, row.alarm};
    constexpr int day = 24 * 60;
    const int next = ((now.hour() * 60 + now.minute() + interval) % day + day) % day;
    return {row.tag, defaultTimeText(QTime(next / 60, next % 60))};
}

AlarmFiring::AlarmFiring(Clock clock, Notify notify, Claim claim)
    : m_clock(std::move(clock))
    , m_notify(std::move(notify))
    , m_claim(std::move(claim))
{
}

void AlarmFiring::check(const ListedAlarm &row, const Update &update)
{
    const QDateTime now = m_clock();
    if (isFiring(row.key) || !alarmDue(row.tag, row.alarm, now.time()))
        return;
    const RowAlarm armed{row.tag, row.alarm};
    // Every process that scans sees the same minute: a quiet time counts the firing once, and
    // one process opens its dialog.
    ListedAlarm fired = row;
    fired.due = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).toSecsSinceEpoch();
    if (m_claim && !m_claim(fired)) {
        // Another process, or this one before, shows it: the row moves on as if it fired here.
        if (update)
            update(row.key, afterFiring(armed, row.interval, now.time()));
        return;
    }
    m_firing->insert(row.key);
    const std::weak_ptr<QSet<QString>> firing = m_firing;
    m_notify(fired, [firing, clock = m_clock, update, key = row.key, armed, interval = row.interval] {
        if (const auto set = firing.lock())
            set->remove(key);
        // The time at which the notification closed.
        if (update)
            update(key, afterFiring(armed, interval, clock().time()));
    });
}

bool AlarmFiring::isFiring(const QString &key) const
{
    return m_firing->contains(key);
}

bool AlarmFiring::claimForAllProcesses(const ListedAlarm &row)
{
    return claimReminderFiring(reminderFiringMark(row.key, row.due), row.due);
}

void AlarmFiring::notifyThroughRequest(const ListedAlarm &row, std::function<void()> closed)
{
    Request request;
    request.fields = {{}, row.sender, row.subject, row.recipients, row.sent, row.key, {}};
    request.kind = RequestKind::Reminder;
    request.reminderDue = row.due;
    openNotification(std::move(request), std::move(closed));
}

} // namespace mailwick
