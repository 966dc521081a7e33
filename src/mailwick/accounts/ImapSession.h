#pragma once

// One blocking connection to an account's IMAP server through libetpan: TLS from the first
// byte, STARTTLS, or plain text only to a loopback address; the server's certificate checked
// by Mailwick itself (CertificateCheck.h); every read and write bounded by a time-out. Each
// session lives in one worker thread; only interrupt() may be called from another.

#include "Account.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

struct mailimap;
struct mailimap_fetch_type;
struct mailimap_set;

namespace mailwick {

enum class ImapFault {
    None,
    Connection,  // refused, lost, timed out: tried again later
    Certificate, // failed the check and not accepted for the account
    Login,       // the server's NO to the user name and password
    Folder,      // the folder does not exist (or may not be read)
    Refused,     // a setting that cannot work (plain text to another host)
    Protocol,    // the server answered something unexpected
};

struct ImapError {
    ImapFault fault = ImapFault::None;
    QString message; // for the user
    // A refused certificate: its fingerprint, so that the user can accept it.
    QString fingerprint;
};

struct ImapFolderStatus {
    quint32 uidValidity = 0;
    quint32 uidNext = 0;
    quint32 messages = 0;
    quint32 unseen = 0;
};

struct ImapMessage {
    quint32 uid = 0;
    bool seen = false;
    // The header and the start of the body (or the whole message), with LF line ends.
    QByteArray text;
};

class ImapSession {
public:
    explicit ImapSession(int timeoutSeconds = 30);
    ~ImapSession();
    ImapSession(const ImapSession &) = delete;
    ImapSession &operator=(const ImapSession &) = delete;

    // Connects, checks the certificate and logs in; false with error() set.
    bool open(const Account &account, const QString &password);
    void close();
    bool isOpen() const { return m_imap != nullptr; }
    const ImapError &error() const { return m_error; }
    // Ends a blocking call of the session's thread at once (the socket shut down); any thread.
    void interrupt();

    std::optional<QStringList> listFolders();
    // STATUS of a folder (the one selected brought up to date first).
    std::optional<ImapFolderStatus> status(const QString &folder);
    // EXAMINE: selected read-only, so that nothing read marks a message seen.
    std::optional<ImapFolderStatus> examine(const QString &folder);
    // The messages of the selected folder with UIDs from..through (0: to the last), header and
    // the start of the body, without setting \Seen; lowest UIDs first.
    std::optional<QList<ImapMessage>> fetchNew(quint32 fromUid, quint32 throughUid = 0);
    // The whole message, still without \Seen.
    std::optional<ImapMessage> fetchWhole(quint32 uid);
    // Of the UIDs given, those still in the selected folder and not seen.
    std::optional<QList<quint32>> unseenOf(const QList<quint32> &uids);
    // The number of unseen messages of the selected folder.
    std::optional<quint32> unseenCount();
    // SELECT (read-write) and \Seen set on the message; the folder is examined again after.
    bool markSeen(const QString &folder, quint32 uid);

    enum class IdleEnd { Activity, Woken, Renew, Failed };
    // Waits in IDLE for the server's news, wakeFd becoming readable, or maxSeconds; the
    // server has been told DONE when it returns (except on Failed).
    IdleEnd idle(int wakeFd, int maxSeconds);

private:
    bool connect(const Account &account);
    bool checkCertificate(const Account &account);
    bool fail(ImapFault fault, const QString &message);
    // True, with the error set, when the session is not open (a failure closed it).
    bool closed();
    bool failed(int code, const QString &doing);
    // Whole messages, or only their flags.
    std::optional<QList<ImapMessage>> uidFetch(const QList<quint32> &uids, bool whole);
    std::optional<QList<ImapMessage>> runFetch(mailimap_set *set, mailimap_fetch_type *type, const QString &doing);

    mailimap *m_imap = nullptr;
    int m_timeout;
    ImapError m_error;
    std::atomic<int> m_fd{-1};
    QString m_selected;
};

// Whether plain text may go to that host: only a loopback address (or "localhost").
bool isLoopbackHost(const QString &host);

} // namespace mailwick
