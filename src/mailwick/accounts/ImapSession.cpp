/*
 * Passes each ImapSession call on to an ImapConnection made by a factory function looked up in the
 * IMAP library at run time. The constructor asks the factory for a connection with the session's
 * time-out, and the session owns that connection. If the factory cannot be found, there is no
 * connection. Then boolean calls return false, optional ones return nullopt, idle returns Failed,
 * and error() gives the stored reason.
 */
#include "ImapSession.h"

#include "platform/ProgramLibrary.h"

namespace mailwick {

namespace {

using Factory = ImapConnection *(*)(int);

Factory factory()
{
    // The static local is set only on the first call, so the symbol is looked up once per process;
    // a failed lookup stays null, and later sessions do not try again.
    static const Factory made = reinterpret_cast<Factory>(
        resolveLibrarySymbol(programLibraryPath(kImapLibrary), kImapConnectionFactory));
    return made;
}

} // namespace

ImapSession::ImapSession(int timeoutSeconds)
{
    // The connection comes from the library's factory with the same time-out; m_missing stays
    // empty whenever a connection exists.
    if (const Factory make = factory())
        m_connection.reset(make(timeoutSeconds));
    else
        m_missing = {ImapFault::Connection,
                     QStringLiteral("The IMAP library %1 cannot be loaded").arg(QString::fromLatin1(kImapLibrary)), {}};
}

// Defined here, where ImapConnection is a complete type, so that the unique_ptr can delete the
// connection.
ImapSession::~ImapSession() = default;

bool ImapSession::open(const Account &account, const QString &password)
{
    return m_connection && m_connection->open(account, password);
}

void ImapSession::close()
{
    if (m_connection)
        m_connection->close();
}

bool ImapSession::isOpen() const
{
    return m_connection && m_connection->isOpen();
}

const ImapError &ImapSession::error() const
{
    // Without a connection there is no other error to report, so the reason the library could not
    // be loaded stands in for every failed call.
    return m_connection ? m_connection->error() : m_missing;
}

void ImapSession::interrupt()
{
    if (m_connection)
        m_connection->interrupt();
}

std::optional<QStringList> ImapSession::listFolders()
{
    return m_connection ? m_connection->listFolders() : std::nullopt;
}

std::optional<ImapFolderStatus> ImapSession::status(const QString &folder)
{
    return m_connection ? m_connection->status(folder) : std::nullopt;
}

std::optional<ImapFolderStatus> ImapSession::examine(const QString &folder)
{
    return m_connection ? m_connection->examine(folder) : std::nullopt;
}

std::optional<QList<ImapMessage>> ImapSession::fetchNew(quint32 fromUid, quint32 throughUid)
{
    return m_connection ? m_connection->fetchNew(fromUid, throughUid) : std::nullopt;
}

std::optional<ImapMessage> ImapSession::fetchWhole(quint32 uid)
{
    return m_connection ? m_connection->fetchWhole(uid) : std::nullopt;
}

std::optional<QList<quint32>> ImapSession::unseenOf(const QList<quint32> &uids)
{
    return m_connection ? m_connection->unseenOf(uids) : std::nullopt;
}

std::optional<quint32> ImapSession::unseenCount()
{
    return m_connection ? m_connection->unseenCount() : std::nullopt;
}

bool ImapSession::markSeen(const QString &folder, quint32 uid)
{
    return m_connection && m_connection->markSeen(folder, uid);
}

ImapSession::IdleEnd ImapSession::idle(int wakeFd, int maxSeconds)
{
    // With no connection, Failed is the only fitting answer, since no DONE was ever sent.
    return m_connection ? m_connection->idle(wakeFd, maxSeconds) : IdleEnd::Failed;
}

} // namespace mailwick
