#pragma once

// The firing of alarms: the report checks each listed row in every scan; a due alarm notifies
// its message again, and once that notification has closed the row is re-armed (every N
// minutes) or disarmed (the others). Only the row changes: the file keeps its alarm fields.

#include "records/Clock.h"

#include <QSet>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>

namespace mailwick {

// What the check needs of a listed row.
struct ListedAlarm {
    QString key;        // the message file path
    qint16 tag = 0;     // the alarm mode
    QString alarm;      // the Alarm column: a time, or "--"
    int interval = 0;   // minutes, for the mode that repeats
    QString sender;
    QString subject;
    QString recipients;
    QString sent;       // the Sent column
    qint64 due = 0;     // set by the check: the minute the alarm came due, seconds since 1970
};

// The row's tag and Alarm column.
struct RowAlarm {
    qint16 tag = 0;
    QString alarm;
    friend bool operator==(const RowAlarm &, const RowAlarm &) = default;
};

// Armed (mode 1 to 4 and a time in the Alarm column) and due in now's minute.
bool alarmDue(qint16 tag, const QString &alarm, const QTime &now);

// The row once its notification has closed at `now`: the repeating mode moves on by its
// interval (past midnight into the next day), the others are disarmed with their text kept.
RowAlarm afterFiring(const RowAlarm &row, int interval, const QTime &now);

class AlarmFiring {
public:
    // Opens the notification for the row and calls `closed` once its window has gone.
    using Notify = std::function<void(const ListedAlarm &row, std::function<void()> closed)>;
    // Sets the row's tag and Alarm column; the row may have left the list meanwhile.
    using Update = std::function<void(const QString &key, const RowAlarm &alarm)>;

    // Whether this process fires the due row (its `due` set): one of all that scan does.
    using Claim = std::function<bool(const ListedAlarm &row)>;

    explicit AlarmFiring(Clock clock = systemClock(), Notify notify = notifyThroughRequest,
                         Claim claim = claimForAllProcesses);

    // The alarm check of one listed row. A row whose notification is still open is not
    // fired again: it would only stack a second window on the first.
    void check(const ListedAlarm &row, const Update &update);
    bool isFiring(const QString &key) const;

    // A new notification request for the row's message, as the report's re-notify makes it.
    static void notifyThroughRequest(const ListedAlarm &row, std::function<void()> closed);
    // Decided once for the reminder's message file and minute, through the settings.
    static bool claimForAllProcesses(const ListedAlarm &row);

private:
    Clock m_clock;
    Notify m_notify;
    Claim m_claim;
    // Shared with the callbacks of open notifications, which may outlive this object.
    std::shared_ptr<QSet<QString>> m_firing = std::make_shared<QSet<QString>>();
};

} // namespace mailwick
