#pragma once

// What one blocking connection to an account's IMAP server offers (ImapSession.h). Its
// implementation through libetpan lives in a library of its own, loaded by the first session:
// a start that shows a dialog loads none of libetpan, GnuTLS or Qt's network module.

#include "Account.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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

enum class ImapIdleEnd { Activity, Woken, Renew, Failed };

// The session's calls, as ImapSession.h describes them.
class ImapConnection {
public:
    virtual ~ImapConnection() = default;
    virtual bool open(const Account &account, const QString &password) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual const ImapError &error() const = 0;
    virtual void interrupt() = 0;
    virtual std::optional<QStringList> listFolders() = 0;
    virtual std::optional<ImapFolderStatus> status(const QString &folder) = 0;
    virtual std::optional<ImapFolderStatus> examine(const QString &folder) = 0;
    virtual std::optional<QList<ImapMessage>> fetchNew(quint32 fromUid, quint32 throughUid) = 0;
    virtual std::optional<ImapMessage> fetchWhole(quint32 uid) = 0;
    virtual std::optional<QList<quint32>> unseenOf(const QList<quint32> &uids) = 0;
    virtual std::optional<quint32> unseenCount() = 0;
    virtual bool markSeen(const QString &folder, quint32 uid) = 0;
    virtual ImapIdleEnd idle(int wakeFd, int maxSeconds) = 0;
};

// The name of the library's factory: ImapConnection *(int timeoutSeconds).
inline constexpr char kImapConnectionFactory[] = "mailwick_imap_connection";
inline constexpr char kImapLibrary[] = "libmailwick-imap.so";

// Whether plain text may go to that host: only a loopback address (or "localhost").
bool isLoopbackHost(const QString &host);

} // namespace mailwick
