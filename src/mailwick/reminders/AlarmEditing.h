#pragma once

// The alarm editor's logic without the window: what it reads from the header block, what it
// shows for each mode, how it checks an entry and what it writes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTime>

namespace mailwick {

// 0 none; 1 at a time before noon; 2 after noon; 3 every N minutes; 4 once in N minutes.
enum AlarmMode : qint16 {
    AlarmNone = 0,
    AlarmMorning = 1,
    AlarmAfternoon = 2,
    AlarmRepeat = 3,
    AlarmOnce = 4,
};

// The alarm fields of a header block, the defaults applied.
struct AlarmFields {
    qint16 mode = AlarmNone; // 0 when the value is not all digits or above 4
    QString time;            // "12:00" when absent, empty or not a time
    QString interval;        // "15" when absent or empty
};
AlarmFields readAlarmFields(QByteArrayView headerBlock);

// What the window shows around its entry for a mode; a mode outside 1 to 4 shows as 1.
struct ModeDisplay {
    qint16 mode;
    QString modeText;  // modeL
    QString amPmText;  // am_pmL
    QString entryText; // alarmT: the time for 1 and 2, the interval for 3 and 4
};
ModeDisplay modeDisplay(qint16 mode, const QString &timeText, const QString &intervalText);

// The mode button: 1, 2, 3, 4 and back to 1.
qint16 nextMode(qint16 mode);

// The only characters the entry takes (Backspace aside).
bool isEntryCharacter(QChar c);

// The set button's checks and arithmetic.
struct SetOutcome {
    enum Kind {
        Accepted,
        ColonInDelay, // modes 3 and 4: the entry holds ":"
        InvalidDelay, // modes 3 and 4: not a number, or the alarm would not fall today
        InvalidTime,  // modes 1 and 2: empty or not a time
    };
    Kind kind = Accepted;
    QTime alarmTime;      // seconds 0 for a delay
    QString intervalText; // the delay, two digits at least (modes 3 and 4)
    QString entryText;    // modes 1 and 2: the entry shows the alarm time in short form
};
SetOutcome evaluateSet(qint16 mode, const QString &entry, const QTime &now);

// The message box text of an outcome that stops the set; empty for Accepted.
QString setMessage(SetOutcome::Kind kind);
// Mode 4: the notice after the alarm has been written.
QString alarmSetNotice(const QTime &alarmTime);

// The block with "X-Alarm-Mode", "X-Alarm-Time" and, in mode 3, "X-Alarm-Interval" set, so
// they stand at its top in the order interval, time, mode.
QByteArray withAlarmFields(QByteArrayView headerBlock, qint16 mode, const SetOutcome &outcome);

} // namespace mailwick
