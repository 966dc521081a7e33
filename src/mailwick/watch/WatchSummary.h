#pragma once

#include <QString>

class QWidget;

namespace mailwick {

// "1 new message in FOLDER", "12 new messages in FOLDER".
QString watchSummaryText(int count, const QString &folder);

// The one notification for a flood of messages in a watched folder, with the report a click
// away. One per folder: while it is open, later messages of the folder raise its count.
QWidget *showWatchSummary(int count, const QString &folder);

// The one warning for a folder that cannot be watched now, and why.
QWidget *showWatchTrouble(const QString &folder, const QString &reason);

// The one warning while new mail waits because the messages folder cannot take it.
QWidget *showKeepTrouble(const QString &folder, const QString &reason);

} // namespace mailwick
