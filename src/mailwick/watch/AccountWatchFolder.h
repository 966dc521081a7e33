#pragma once

// What the files of AccountWatch share: an account's running connections and its folders.

#include "AccountWatch.h"
#include "AccountWorker.h"

#include <QLoggingCategory>

namespace mailwick {

Q_DECLARE_LOGGING_CATEGORY(accountLog)

struct AccountWatch::Folder {
    QString name;
    QString statePath;
    ImapFolderState state;
    WatchJournal journal;
    BurstCounter burst;
    // Open dialogs by UID, under the state's UIDVALIDITY.
    QHash<quint32, QPointer<QWidget>> dialogs;
    // Dialogs opened lately: a flood that follows takes them into its summary.
    struct Opened {
        qint64 at;
        QPointer<QWidget> dialog;
        QString sender;
    };
    QList<Opened> lately;
    // Kept before a restart but not told: the start summary counts them.
    QList<QByteArray> untoldKeys;
    QStringList untoldSenders;
    bool recovered = false;
    bool lookAgainPending = false; // copies that could not be kept are fetched again soon
};

struct AccountWatch::Running {
    Account account;
    std::vector<std::unique_ptr<AccountWorker>> workers;
    QHash<QString, std::shared_ptr<Folder>> folders;
    QHash<QString, quint32> unseen; // by folder, once counted
    TroubleNotice trouble;
    QString password; // of the running connections, for a message's own fetch
    bool waiting = false; // a refused login or certificate: until the settings change
    int generation = 0;   // a secret asked for an earlier start is dropped
};

} // namespace mailwick
