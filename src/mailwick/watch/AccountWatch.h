#pragma once

// The watched folders of the mail accounts on IMAP servers: each new message (a UID above the
// last told, under the same UIDVALIDITY) goes the road of a watched Maildir's: kept as a copy
// (its header and the start of its body, never marking it seen), then one dialog, or one
// summary for a flood, told once across restarts and kills through the watch's journal. Each
// connection runs in a worker thread (AccountWorker); this object lives in the window thread.

#include "ImapFolderState.h"
#include "WatchJournal.h"
#include "WatchState.h"
#include "accounts/Account.h"
#include "accounts/AccountSecret.h"
#include "accounts/ImapSession.h"
#include "records/MailOrigin.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace mailwick {

class AccountWorker;

class AccountWatch : public QObject {
    Q_OBJECT
public:
    using SecretFetcher = std::function<void(const Account &, QObject *, std::function<void(const SecretResult &)>)>;
    explicit AccountWatch(QObject *parent = nullptr);
    ~AccountWatch() override;

    // Where the secrets come from (fetchSecret unless set): a test gives its own.
    void setSecretFetcher(SecretFetcher fetcher) { m_fetchSecret = std::move(fetcher); }
    // The flood rule's clock: milliseconds of a steady clock.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }
    // Worker time-outs and IDLE renewal, shorter in tests.
    void setTimeouts(int seconds, int idleRenewSeconds);
    // How often folders beyond the IDLE connections are asked (the account's pollMinutes
    // unless set), for tests.
    void setPollInterval(int ms) { m_pollMs = ms; }
    // How long messages whose copies could not be kept wait before they are fetched again (a
    // minute unless set), for tests.
    void setKeepRetryInterval(int ms) { m_keepRetryMs = ms; }

    // The accounts of the settings file connected; mail that came while the service was away
    // summed up per folder.
    void start();
    // Every connection ended; open dialogs stay.
    void stop();
    // The settings read again: accounts that changed (or were added) start anew, removed ones
    // end; an account that waits for a changed password tries again.
    void settingsChanged();

    // The unread messages of the account on its server (the sum of its folders' UNSEEN), -1
    // while not known yet.
    int unreadCount(const QString &accountId) const;
    // Of all accounts whose counts are known.
    int unreadTotal() const;
    QStringList accountIds() const;
    // "Mark as Read" of a told message: \Seen set on the server by the folder's connection.
    // False when no connection of its account runs.
    bool markRead(const MailOrigin &origin);
    // \Seen set on every message of every watched folder, each by the worker that serves it;
    // how many folders were asked. Accounts not connected now are named in problems.
    int markAllRead(QStringList *problems);

    // The whole message of a told one, for its subject link: fetched (still without \Seen) by
    // a connection of its own in a thread of its own; done runs on the window thread with the
    // text (LF line ends), or with nothing and why.
    using FetchDone = std::function<void(const QByteArray &text, const QString &problem)>;
    void fetchMessage(const MailOrigin &origin, FetchDone done);

signals:
    void unreadChanged(const QString &accountId, int unread);
    // A fault told to the user (one box), for the account.
    void troubleTold(const QString &accountId, const QString &message);

private:
    struct Folder;
    struct Running;
    void startAccount(const Account &account);
    void startWorkers(Running &running, const QString &password);
    void stopAccount(const QString &accountId);
    // The account's workers asked to end together; one still connecting (its socket not open
    // yet, so not to be interrupted) is let go to end by its time-out, not waited for.
    void endWorkers(Running &running);
    Folder &folder(Running &running, const QString &name);
    void arrived(Running &running, const QString &folder, quint32 uidValidity, quint32 uidNext,
                 const QList<ImapMessage> &messages, bool atStart);
    void recover(Running &running, Folder &folder);
    void tellKeptBefore(Running &running, Folder &folder);
    void announce(Running &running, Folder &folder, const QList<ImapMessage> &messages, bool atStart);
    QWidget *openDialog(Running &running, Folder &folder, const ImapMessage &message, const QString &path);
    void watchDialogs(Running &running, Folder &folder);
    void lookAgainLater(Running &running, Folder &folder);
    void readElsewhere(Running &running, const QString &folder, const QList<quint32> &uids);
    void unseenCounted(Running &running, const QString &folder, quint32 unseen);
    void failed(Running &running, const ImapError &error, bool final);
    void trouble(Running &running, const QString &reason);
    QString label(const Running &running, const QString &folder) const;

    std::vector<std::unique_ptr<Running>> m_accounts;
    SecretFetcher m_fetchSecret;
    std::function<qint64()> m_now;
    QElapsedTimer m_clock;
    TroubleNotice m_keepTrouble;
    int m_timeoutSeconds = 30;
    int m_keepRetryMs = 60 * 1000;
    int m_idleRenewSeconds = 25 * 60;
    int m_pollMs = 0;
};

} // namespace mailwick
