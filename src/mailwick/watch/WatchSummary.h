#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace mailwick {

// Who sent a message, as its notification shows the sender: the display name of its From
// line, encoded words decoded, or the address where it gives no name; empty without one.
QString messageSender(const QByteArray &messageText);

// The senders a summary names, in the order they came, each once: up to three and how many
// more, "from Ann Lee, Bob Stone, CI and 47 others"; empty for none.
QString sendersText(const QStringList &senders);

// "1 new message in FOLDER", "12 new messages in FOLDER", and who sent them when known:
// "12 new messages in FOLDER from Ann Lee and Bob Stone".
QString watchSummaryText(int count, const QString &folder, const QStringList &senders = {});

// The one notification for a flood of messages in a watched folder, with the report a click
// away. One per folder: while it is open, later messages of the folder raise its count, and a
// screen reader is told the count again once the flood has settled (two seconds without more).
QWidget *showWatchSummary(int count, const QString &folder, const QStringList &senders = {});

// The one warning for a folder that cannot be watched now, and why.
QWidget *showWatchTrouble(const QString &folder, const QString &reason);

// The one warning while new mail waits because the messages folder cannot take it.
QWidget *showKeepTrouble(const QString &folder, const QString &reason);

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
