#pragma once

// Files that a killed process leaves behind: hidden copies of a rewrite or a take-over in the
// messages folder. A start sweeps them away once they are old and nobody holds them open.

#include <QDateTime>
#include <QString>

namespace mailwick {

// A copy is written in milliseconds; one untouched for this long has lost its writer.
inline constexpr qint64 kAbandonedAfterSeconds = 60;

// True when any process this user can see holds the file open.
bool heldOpenByAnyProcess(const QString &path);

// Removes the hidden ".message_..." and ".message-..." copies in the folder that were last
// written before now minus a minute and that no process holds open; returns how many.
int removeAbandonedCopies(const QString &folder,
                          const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace mailwick
