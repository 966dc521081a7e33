#pragma once

// One blocking connection to an account's IMAP server: TLS from the first byte, STARTTLS, or
// plain text only to a loopback address; the server's certificate checked by Mailwick itself
// (CertificateCheck.h); every read and write bounded by a time-out. Each session lives in one
// worker thread; only interrupt() may be called from another. The work is done by
// libmailwick-imap.so (libetpan), loaded by the first session; without it every call fails
// with a Connection fault that says so.

#include "ImapConnection.h"

#include <memory>

namespace mailwick {

class ImapSession {
public:
    using IdleEnd = ImapIdleEnd;

    explicit ImapSession(int timeoutSeconds = 30);
    ~ImapSession();
    ImapSession(const ImapSession &) = delete;
    ImapSession &operator=(const ImapSession &) = delete;

    // Connects, checks the certificate and logs in; false with error() set.
    bool open(const Account &account, const QString &password);
    void close();
    bool isOpen() const;
    const ImapError &error() const;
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
    // SELECT (read-write) and \Seen set on the message (uid 0: on every message of the
    // folder); the folder is examined again after.
    bool markSeen(const QString &folder, quint32 uid);
    // Waits in IDLE for the server's news, wakeFd becoming readable, or maxSeconds; the
    // server has been told DONE when it returns (except on Failed).
    IdleEnd idle(int wakeFd, int maxSeconds);

private:
    std::unique_ptr<ImapConnection> m_connection;
    ImapError m_missing; // why there is no connection
};

} // namespace mailwick
