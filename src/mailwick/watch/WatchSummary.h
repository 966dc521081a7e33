#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace mailwick {

// "1 new message in FOLDER", "12 new messages in FOLDER".
QString watchSummaryText(int count, const QString &folder);

// The one notification for a flood of messages in a watched folder, with the report a click
// away. One per folder: while it is open, later messages of the folder raise its count.
QWidget *showWatchSummary(int count, const QString &folder);

// The one warning for a folder that cannot be watched now, and why.
QWidget *showWatchTrouble(const QString &folder, const QString &reason);

struct WatchTrouble {
    QString folder;
    QString reason;
};
// One warning for the folders that turned unreadable together (at the start, at one minute's
// look): one folder's as above, several listed in one box.
QWidget *showWatchTroubles(const QList<WatchTrouble> &troubles);
QString watchTroublesText(const QList<WatchTrouble> &troubles);

// One warning for the entries of the list that are not watched: each with its reason, and how
// many came after the limit.
QWidget *showWatchRefusals(const QStringList &refused, qsizetype beyondLimit, qsizetype limit);
QString watchRefusalsText(const QStringList &refused, qsizetype beyondLimit, qsizetype limit);

} // namespace mailwick
