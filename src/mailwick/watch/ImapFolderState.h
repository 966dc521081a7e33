#pragma once

// What the service knows of a watched folder of an IMAP account between its runs: the
// folder's UIDVALIDITY and the last UID told, saved only once the copies of the messages up
// to it are on the disk. And the pause before a connection is tried again.

#include <QString>

namespace mailwick {

struct ImapFolderState {
    bool stored = false; // looked at before: what came since then is new mail
    quint32 uidValidity = 0;
    quint32 lastUid = 0;
};

// The state file of an account's folder, in the data folder's "watched" folder.
QString imapStatePath(const QString &accountId, const QString &folder);
// A missing or damaged file reads as a folder never seen.
ImapFolderState loadImapState(const QString &path);
// Written whole, synced and renamed into place.
bool saveImapState(const QString &path, const ImapFolderState &state);
// The journal's key of a message: "UIDVALIDITY/UID".
QByteArray imapMessageKey(quint32 uidValidity, quint32 uid);
bool parseImapMessageKey(const QByteArray &key, quint32 &uidValidity, quint32 &uid);

// How long to wait before the next try after a lost connection: two seconds, doubling with
// each failure in a row, at most five minutes; a connection that held resets it.
class ReconnectPause {
public:
    static constexpr int kFirstMs = 2000;
    static constexpr int kMostMs = 5 * 60 * 1000;
    // The pause before the next try, counted as a failure.
    int failed();
    void succeeded() { m_next = kFirstMs; }

private:
    int m_next = kFirstMs;
};

} // namespace mailwick
