#pragma once

// The IMAP connection through libetpan, in the library libmailwick-imap.so (ImapConnection.h).

#include "ImapConnection.h"

#include <atomic>

struct mailimap;
struct mailimap_fetch_type;
struct mailimap_set;

namespace mailwick {

class EtpanSession final : public ImapConnection {
public:
    explicit EtpanSession(int timeoutSeconds);
    ~EtpanSession() override;
    EtpanSession(const EtpanSession &) = delete;
    EtpanSession &operator=(const EtpanSession &) = delete;

    // Connects, checks the certificate and logs in; false with error() set.
    bool open(const Account &account, const QString &password) override;
    void close() override;
    bool isOpen() const override { return m_imap != nullptr; }
    const ImapError &error() const override { return m_error; }
    // Ends a blocking call of the session's thread at once (the socket shut down); any thread.
    void interrupt() override;

    std::optional<QStringList> listFolders() override;
    // STATUS of a folder (the one selected brought up to date first).
    std::optional<ImapFolderStatus> status(const QString &folder) override;
    // EXAMINE: selected read-only, so that nothing read marks a message seen.
    std::optional<ImapFolderStatus> examine(const QString &folder) override;
    // The messages of the selected folder with UIDs from..through (0: to the last), header and
    // the start of the body, without setting \Seen; lowest UIDs first.
    std::optional<QList<ImapMessage>> fetchNew(quint32 fromUid, quint32 throughUid) override;
    // The whole message, still without \Seen.
    std::optional<ImapMessage> fetchWhole(quint32 uid) override;
    // Of the UIDs given, those still in the selected folder and not seen.
    std::optional<QList<quint32>> unseenOf(const QList<quint32> &uids) override;
    // The number of unseen messages of the selected folder.
    std::optional<quint32> unseenCount() override;
    // SELECT (read-write) and \Seen set on the message; the folder is examined again after.
    bool markSeen(const QString &folder, quint32 uid) override;

    // Waits in IDLE for the server's news, wakeFd becoming readable, or maxSeconds; the
    // server has been told DONE when it returns (except on Failed).
    ImapIdleEnd idle(int wakeFd, int maxSeconds) override;

private:
    bool connect(const Account &account);
    bool checkCertificate(const Account &account);
    bool fail(ImapFault fault, const QString &message);
    // True, with the error set, when the session is not open (a failure closed it).
    bool closed();
    bool failed(int code, const QString &doing);
    // A STATUS or EXAMINE that failed: the folder's NO is a missing folder, anything else as failed.
    bool folderFailed(int code, int refusedCode, const QString &folder, const QString &doing);
    // Whole messages, or only their flags.
    std::optional<QList<ImapMessage>> uidFetch(const QList<quint32> &uids, bool whole);
    std::optional<QList<ImapMessage>> runFetch(mailimap_set *set, mailimap_fetch_type *type, const QString &doing);

    mailimap *m_imap = nullptr;
    int m_timeout;
    ImapError m_error;
    std::atomic<int> m_fd{-1};
    QString m_selected;
};

} // namespace mailwick
