#pragma once

// The state of a quiet time as the settings keep it: its start, its end and what it kept.
// Kept here, below every window, so that the options window and the request object read and
// change the same state. Every change reads and writes under the settings write turn: for all
// processes a quiet time begins, counts and ends in single steps.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace mailwick {

struct QuietTime {
    bool set = false;
    qint64 since = 0; // seconds since 1970
    qint64 until = 0; // 0: until resumed
    int messages = 0;  // messages kept without a window while it lasted
    int reminders = 0; // reminders that came due while quiet
    // The reminders counted lately, each by its file and the minute it came due, so that every
    // process that scans may see it due and it is still counted once. Outlives the quiet time
    // by an hour at most: one that came due just before a resume is not counted again by the
    // next quiet time.
    QStringList reminderMarks;
};

// The state as stored; read again by every call.
QuietTime readQuietTime();
// Stores the whole state in one write (not set: no quiet time). False when the settings could
// not be written: the stored state is unchanged.
[[nodiscard]] bool writeQuietTime(const QuietTime &quiet);

// Whether a message arriving at now is kept without a window.
bool quietAt(const QuietTime &quiet, qint64 now);
// A quiet time that has run out by itself and still owes its summary.
bool quietTimeRanOut(const QuietTime &quiet, qint64 now);
// Whether its end has something to say: a message kept or a reminder that came due.
bool quietTimeBroughtSomething(const QuietTime &quiet);
// One more message kept while quiet.
void countKeptMessage(QuietTime &quiet);

// Starts a quiet time at now, for minutes (none: until resumed); one already running keeps
// its start and what it counted, so its summary counts from there. False when it could not be
// stored: nothing changed.
[[nodiscard]] bool startQuietTime(qint64 now, std::optional<qint64> minutes);

// The end of a quiet time, read and cleared in one step: of several processes that end it at
// once, one gets what it was and the others find none.
struct [[nodiscard]] QuietEnd {
    bool written = true;           // false: the settings could not be written; it goes on
    std::optional<QuietTime> ended; // none when no quiet time was set
};
QuietEnd endQuietTime();

// The mark of one reminder's coming due: its message file (by identity, else by path) and the
// minute it came due (seconds since 1970).
QString reminderFiringMark(const QString &messagePath, qint64 due);
// Counts the firing into the state unless its mark is there already; marks of firings more
// than an hour before it are dropped. Whether it was counted now.
bool countReminderFiring(QuietTime &quiet, const QString &mark, qint64 due);

// Whether this process fires the reminder of the mark: of all processes that see it due (the
// report, the resident service) the first to ask gets it, the others are told no. Decided
// under the settings write turn and stored; marks more than an hour before it are dropped.
// When the settings cannot be written it fires here: a dialog too many rather than none.
bool claimReminderFiring(const QString &mark, qint64 due);

} // namespace mailwick
