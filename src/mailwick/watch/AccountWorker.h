#pragma once

// One connection of an account's watch, in a thread of its own (libetpan's calls block): it
// holds its folder open with IDLE, or looks at its folders one after another every few
// minutes, and hands what it finds to the window thread through queued signals. A lost
// connection is tried again after growing pauses; a refused login or certificate ends it.

#include "ImapFolderState.h"
#include "accounts/ImapSession.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>

namespace mailwick {

class AccountWorker : public QThread {
    Q_OBJECT
public:
    struct Start {
        Account account;
        QString password;
        QStringList folders;
        bool idle = true;
        QHash<QString, ImapFolderState> states; // as the window thread knows them
        int timeoutSeconds = 30;
        int idleRenewSeconds = 25 * 60; // before the 29 minutes servers allow
        int pollMs = 0; // the account's pollMinutes unless set
    };
    explicit AccountWorker(Start start, QObject *parent = nullptr);
    ~AccountWorker() override;

    // Ends the thread soon (its blocking call interrupted) and waits for it.
    void stop();
    // The same without waiting.
    void requestStop();
    // The UIDs of the folder whose dialogs are open: told when they turn seen or go.
    void setWatched(const QString &folder, const QList<quint32> &uids);
    // \Seen set on the server for the message, from this thread's connection.
    void markRead(const QString &folder, quint32 uid);
    bool serves(const QString &folder) const { return m_start.folders.contains(folder); }
    // The messages after the UID fetched again at the first look after afterMs: their copies
    // could not be kept. Till then the folder is not looked at, so that a full disk costs no
    // fetch at each of the server's notices and nothing newer is saved past them.
    void rewind(const QString &folder, quint32 lastUid, int afterMs);
    // Its folders looked at again now, out of IDLE or a poll's pause.
    void lookAgain();

signals:
    // New messages of the folder (none at a first look or a UIDVALIDITY change, which only
    // set the state); atStart: the first look of this run, to be summed up.
    void arrived(const QString &folder, quint32 uidValidity, quint32 uidNext, const QList<mailwick::ImapMessage> &messages,
                 bool atStart);
    void unseenCounted(const QString &folder, quint32 unseen);
    // Watched messages seen or expunged on the server.
    void readElsewhere(const QString &folder, const QList<quint32> &uids);
    // A fault that ends the worker (login, certificate, folder) or one it tries again after.
    void failed(const mailwick::ImapError &error, bool final);
    void recovered();

protected:
    void run() override;

private:
    bool session(ImapSession &imap);
    bool check(ImapSession &imap, const QString &folder);
    // A polled folder's STATUS: true when nothing changed (its unseen count told), so that it
    // need not be examined.
    bool unchanged(ImapSession &imap, const QString &folder);
    // Whether the folder waits for a rewind that is not due yet; one that is due is applied.
    bool waitsForRewind(const QString &folder);
    bool fetchNew(ImapSession &imap, const QString &folder, ImapFolderState &state, quint32 uidNext, bool atStart);
    bool checkWatched(ImapSession &imap, const QString &folder);
    bool markPending(ImapSession &imap);
    // Waits the milliseconds or until woken; false when stopping.
    bool pause(int ms);
    void drainWake();

    Start m_start;
    std::atomic<bool> m_stopping{false};
    std::atomic<ImapSession *> m_session{nullptr};
    int m_wake[2] = {-1, -1};
    QMutex m_mutex; // guards the two below
    QHash<QString, QList<quint32>> m_watched;
    QList<QPair<QString, quint32>> m_toMark;
    struct Rewind {
        quint32 lastUid;
        qint64 due; // steady clock, ms
    };
    QHash<QString, Rewind> m_rewinds;
    QSet<QString> m_looked; // folders looked at since the thread began
};

} // namespace mailwick

Q_DECLARE_METATYPE(mailwick::ImapMessage)
Q_DECLARE_METATYPE(mailwick::ImapError)
