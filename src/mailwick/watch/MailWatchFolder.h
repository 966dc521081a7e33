#pragma once

// What the files of MailWatch share: a watched folder's state, and the few helpers each part
// of the watch (the list, the looks, the announcing, the kept copies) uses.

#include "MailWatch.h"
#include "WatchJournal.h"

#include <QLoggingCategory>
#include <QString>

class QWidget;

namespace mailwick {

Q_DECLARE_LOGGING_CATEGORY(watchLog)

namespace watching {

QString errorText(int error);

} // namespace watching

struct MailWatch::Folder {
    QString path;
    QString statePath;
    WatchState state;
    // The flood rule counts each folder of its own: a Maildir++ subfolder's flood is not its
    // inbox's, as each has its own summary.
    QHash<QString, BurstCounter> bursts;
    TroubleNotice trouble;
    QHash<QByteArray, QPointer<QWidget>> dialogs;
    struct Opened {
        qint64 at;
        QPointer<QWidget> dialog;
        QString sender;
    };
    // Dialogs of the last two seconds, by the folder they came from, which a flood of that
    // folder takes into its summary.
    QHash<QString, QList<Opened>> lately;
    int unread = -1; // a Maildir's unread messages at the last look; -1 for an mbox or none yet
    bool scheduled = false;
    bool stateChanged = false; // not written yet
    bool saveWaiting = false;
    MboxSettle settle;
    bool lockRetry = false;  // a look waits for a writer's lock to go
    bool settleLook = false; // a look waits for the mbox to settle
    // The mbox's last message was still settling at the start: it belongs to the start's
    // summary, whichever look finds it whole.
    bool settlingSinceStart = false;
    qint64 floodUntil = -1; // a flood was seen; until then changes are gathered for longer
    WatchJournal journal;
    // An mbox's messages kept before a restart whose state did not learn them: passed over
    // when read again.
    QList<JournalEntry> keptBefore;
    int untoldBefore = 0; // kept before a restart, not told yet: the start summary counts them
    QList<QByteArray> untoldKeys;
    QStringList untoldSenders;
};

} // namespace mailwick
