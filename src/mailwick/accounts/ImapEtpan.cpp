/*
 * Implements ImapConnection on libetpan as EtpanSession, created through the C factory at the end.
 * open blocks SIGPIPE for the thread, then connects by TLS, STARTTLS or loopback-only plain text.
 * It checks the certificate chain before sending the login. Every later call first checks
 * closed(). Any failure goes through failed or fail, which record an ImapError and close the
 * session, so the caller must call open again. m_selected names the folder chosen by EXAMINE;
 * status uses it to decide on a NOOP. m_fd holds the socket so interrupt can shut it down while a
 * blocking call waits.
 */
#include "ImapEtpan.h"
#include "CertificateCheck.h"


#include <libetpan/libetpan.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

namespace mailwick {

namespace {

// Enough of a message's text for its notification: the sender, the subject and the body's start.
constexpr uint32_t kBodyStartBytes = 2048;

// For example "a\r\nb" becomes "a\nb"; a lone CR is left as it is.
QByteArray withLfEnds(QByteArray text)
{
    return text.replace("\r\n", "\n");
}

// Each DER certificate is copied out before libetpan's array is freed. No chain gives an empty
// list, which checkCertificate reports as "no certificate".
QList<QByteArray> certificateChain(mailstream *stream)
{
    QList<QByteArray> chain;
    carray *certificates = mailstream_get_certificate_chain(stream);
    if (!certificates)
        return chain;
    for (unsigned i = 0; i < carray_count(certificates); ++i) {
        auto *der = static_cast<MMAPString *>(carray_get(certificates, i));
        chain.append(QByteArray(der->str, qsizetype(der->len)));
    }
    mailstream_certificate_chain_free(certificates);
    return chain;
}

// Passes the host name, the data given at connect, to the TLS layer as the server name. That byte
// array lives in connect's scope for the whole handshake.
void setServerName(struct mailstream_ssl_context *context, void *data)
{
    mailstream_ssl_set_server_name(context, static_cast<char *>(data));
}

// Only the system flag \Seen counts; other flags, and a message with no flag list, give false.
bool hasSeen(const mailimap_msg_att_dynamic *dynamic)
{
    if (!dynamic || !dynamic->att_list)
        return false;
    for (clistiter *it = clist_begin(dynamic->att_list); it; it = clist_next(it)) {
        auto *flag = static_cast<mailimap_flag_fetch *>(clist_content(it));
        if (flag->fl_type == MAILIMAP_FLAG_FETCH_OTHER && flag->fl_flag && flag->fl_flag->fl_type == MAILIMAP_FLAG_SEEN)
            return true;
    }
    return false;
}

// One FETCH answer: its UID, flags and the sections asked for, header before text.
ImapMessage readMessage(const mailimap_msg_att *attributes)
{
    ImapMessage message;
    QByteArray header, text;
    // Header and text parts are collected apart and joined header first, whatever order the server
    // answered in.
    for (clistiter *it = clist_begin(attributes->att_list); it; it = clist_next(it)) {
        auto *item = static_cast<mailimap_msg_att_item *>(clist_content(it));
        if (item->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC) {
            message.seen = hasSeen(item->att_data.att_dyn);
            continue;
        }
        const mailimap_msg_att_static *value = item->att_data.att_static;
        if (value->att_type == MAILIMAP_MSG_ATT_UID) {
            message.uid = value->att_data.att_uid;
        } else if (value->att_type == MAILIMAP_MSG_ATT_BODY_SECTION) {
            const mailimap_msg_att_body_section *body = value->att_data.att_body_section;
            const QByteArray part(body->sec_body_part, qsizetype(body->sec_length));
            const mailimap_section_spec *spec = body->sec_section ? body->sec_section->sec_spec : nullptr;
            // Any section other than HEADER, such as the whole message or the partial TEXT, is
            // added to text.
            const bool isHeader = spec && spec->sec_type == MAILIMAP_SECTION_SPEC_SECTION_MSGTEXT
                                  && spec->sec_data.sec_msgtext->sec_type == MAILIMAP_SECTION_MSGTEXT_HEADER;
            (isHeader ? header : text) += part;
        }
    }
    message.text = withLfEnds(header + text);
    return message;
}

// BODY.PEEK leaves \Seen unset. With whole, the fetch asks for the entire message. Without it, the
// fetch asks for the header plus the first kBodyStartBytes of the text.
mailimap_fetch_type *fetchType(bool whole)
{
    mailimap_fetch_type *type = mailimap_fetch_type_new_fetch_att_list_empty();
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_flags());
    if (whole) {
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
        return type;
    }
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_body_peek_section(mailimap_section_new_header()));
    mailimap_fetch_type_new_fetch_att_list_add(
        type, mailimap_fetch_att_new_body_peek_section_partial(mailimap_section_new_text(), 0, kBodyStartBytes));
    return type;
}

// Just UID and flags, enough for unseenOf to tell seen from unseen.
mailimap_fetch_type *flagsOnly()
{
    mailimap_fetch_type *type = mailimap_fetch_type_new_fetch_att_list_empty();
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_flags());
    return type;
}

} // namespace


EtpanSession::EtpanSession(int timeoutSeconds) : m_timeout(timeoutSeconds) {}

EtpanSession::~EtpanSession()
{
    close();
}

// Keeps the fingerprint that checkCertificate may have stored, so a Certificate error still
// carries it. Every failure closes the connection.
bool EtpanSession::fail(ImapFault fault, const QString &message)
{
    m_error = {fault, message, m_error.fingerprint};
    close();
    return false;
}

// True when there is no connection. An earlier error is kept; only with none recorded does it
// become "Not connected".
bool EtpanSession::closed()
{
    if (m_imap)
        return false;
    if (m_error.fault == ImapFault::None)
        m_error = {ImapFault::Connection, QStringLiteral("Not connected"), {}};
    return true;
}

// refusedCode is the libetpan result for the server's NO to that command, which here means the
// folder is missing or unreadable.
bool EtpanSession::folderFailed(int code, int refusedCode, const QString &folder, const QString &doing)
{
    if (code == refusedCode)
        return fail(ImapFault::Folder, QStringLiteral("The server has no folder \"%1\"").arg(folder));
    return failed(code, doing);
}

bool EtpanSession::failed(int code, const QString &doing)
{
    // The server's last response is read before fail, because fail closes and frees m_imap.
    const QString said = m_imap && m_imap->imap_response ? QString::fromUtf8(m_imap->imap_response).trimmed() : QString();
    switch (code) {
    case MAILIMAP_ERROR_CONNECTION_REFUSED:
        return fail(ImapFault::Connection, QStringLiteral("The server refused the connection"));
    case MAILIMAP_ERROR_STREAM:
        return fail(ImapFault::Connection, QStringLiteral("The connection was lost or timed out while %1").arg(doing));
    case MAILIMAP_ERROR_SSL:
        return fail(ImapFault::Connection, QStringLiteral("The TLS handshake failed"));
    case MAILIMAP_ERROR_PARSE:
        return fail(ImapFault::Protocol, QStringLiteral("The server's answer could not be read while %1").arg(doing));
    default:
        break;
    }
    // For a NO to the LIST command this gives "The server refused the list of folders: " and then
    // the server's own text.
    QString message = QStringLiteral("The server refused %1").arg(doing);
    if (!said.isEmpty())
        message += QStringLiteral(": ") + said;
    return fail(ImapFault::Protocol, message);
}

void EtpanSession::interrupt()
{
    // shutdown, not close, makes a blocked read or write return with an error while the descriptor
    // itself stays owned by libetpan.
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void EtpanSession::close()
{
    // m_fd is cleared first, so interrupt no longer reaches a socket that is about to be freed.
    m_fd.store(-1);
    if (!m_imap)
        return;
    mailimap_free(m_imap);
    m_imap = nullptr;
    m_selected.clear();
}

bool EtpanSession::connect(const Account &account)
{
    // Plain text to any host that is not loopback is refused before a socket is opened.
    if (account.security == AccountSecurity::Plain && !isLoopbackHost(account.host))
        return fail(ImapFault::Refused, QStringLiteral("Plain text is only allowed to this computer (a loopback address); "
                                                       "%1 needs TLS or STARTTLS").arg(account.host));
    m_imap = mailimap_new(0, nullptr);
    if (!m_imap)
        return fail(ImapFault::Connection, QStringLiteral("Out of memory"));
    // m_timeout, the constructor's seconds, is handed to libetpan for its network waits.
    mailimap_set_timeout(m_imap, m_timeout);
    const QByteArray host = account.host.toUtf8();
    const auto port = uint16_t(account.port);
    int result;
    if (account.security == AccountSecurity::Tls)
        result = mailimap_ssl_connect_with_callback(m_imap, host.constData(), port, setServerName, const_cast<char *>(host.constData()));
    else
        result = mailimap_socket_connect(m_imap, host.constData(), port);
    // Both greetings are success: one that already logged in and the usual one that did not.
    if (result != MAILIMAP_NO_ERROR_AUTHENTICATED && result != MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
        if (result == MAILIMAP_ERROR_CONNECTION_REFUSED || result == MAILIMAP_ERROR_STREAM)
            return fail(ImapFault::Connection, QStringLiteral("Could not connect to %1 port %2").arg(account.host).arg(account.port));
        return failed(result, QStringLiteral("the connection"));
    }
    // The socket is stored right after connecting, so interrupt also works during STARTTLS and
    // login.
    m_fd.store(mailstream_low_get_fd(mailstream_get_low(m_imap->imap_stream)));
    if (account.security == AccountSecurity::StartTls) {
        result = mailimap_socket_starttls_with_callback(m_imap, setServerName, const_cast<char *>(host.constData()));
        if (result != MAILIMAP_NO_ERROR)
            return fail(ImapFault::Connection, QStringLiteral("The server did not start TLS (STARTTLS)"));
    }
    return true;
}

bool EtpanSession::checkCertificate(const Account &account)
{
    // A plain connection has no certificate; connect allows it only to a loopback host.
    if (account.security == AccountSecurity::Plain)
        return true;
    const CertificateVerdict verdict = mailwick::checkCertificate(certificateChain(m_imap->imap_stream), account.host,
                                                                  account.acceptedCertificate);
    if (verdict.accepted)
        return true;
    // The fingerprint is stored before fail, which keeps it in the new error, so the user can
    // accept this certificate.
    m_error.fingerprint = verdict.fingerprint;
    return fail(ImapFault::Certificate,
                QStringLiteral("The server's certificate was refused: %1 (SHA-256 fingerprint %2)").arg(verdict.problem, verdict.fingerprint));
}

bool EtpanSession::open(const Account &account, const QString &password)
{
    // A write to a connection the server has closed fails with EPIPE in this thread instead of
    // ending the whole process (neither libetpan nor GnuTLS asks the kernel not to signal).
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Drops any previous connection and clears the old error, including its fingerprint.
    close();
    m_error = {};
    // The certificate is checked before login, so the password is never sent over a connection
    // that failed the check.
    if (!connect(account) || !checkCertificate(account))
        return false;
    const QByteArray user = account.user.toUtf8();
    const QByteArray secret = password.toUtf8();
    const int result = mailimap_login(m_imap, user.constData(), secret.constData());
    // MAILIMAP_ERROR_LOGIN is the server's NO to LOGIN. It becomes a Login fault, unlike other
    // errors, which go through failed.
    if (result == MAILIMAP_ERROR_LOGIN) {
        const QString said = m_imap->imap_response ? QString::fromUtf8(m_imap->imap_response).trimmed() : QString();
        return fail(ImapFault::Login, said.isEmpty() ? QStringLiteral("The server refused the user name or password")
                                                     : QStringLiteral("The server refused the user name or password: ") + said);
    }
    if (result != MAILIMAP_NO_ERROR)
        return failed(result, QStringLiteral("the login"));
    mailimap_capability_data *capabilities = nullptr;
    if (mailimap_capability(m_imap, &capabilities) == MAILIMAP_NO_ERROR)
        mailimap_capability_data_free(capabilities);
    return true;
}

std::optional<QStringList> EtpanSession::listFolders()
{
    if (closed())
        return std::nullopt;
    clist *list = nullptr;
    // The empty reference with "*" lists folders at every level.
    const int result = mailimap_list(m_imap, "", "*", &list);
    if (result != MAILIMAP_NO_ERROR) {
        failed(result, QStringLiteral("the list of folders"));
        return std::nullopt;
    }
    QStringList folders;
    for (clistiter *it = clist_begin(list); it; it = clist_next(it))
        folders.append(QString::fromUtf8(static_cast<mailimap_mailbox_list *>(clist_content(it))->mb_name));
    mailimap_list_result_free(list);
    return folders;
}

std::optional<ImapFolderStatus> EtpanSession::status(const QString &folder)
{
    if (closed())
        return std::nullopt;
    // The folder selected answers from this session's view of it until a NOOP brings it up
    // to date.
    if (folder == m_selected) {
        const int result = mailimap_noop(m_imap);
        if (result != MAILIMAP_NO_ERROR) {
            failed(result, QStringLiteral("the folder's status"));
            return std::nullopt;
        }
    }
    // Asks for the four counts that ImapFolderStatus holds.
    mailimap_status_att_list *asked = mailimap_status_att_list_new_empty();
    for (const int att : {MAILIMAP_STATUS_ATT_MESSAGES, MAILIMAP_STATUS_ATT_UIDNEXT, MAILIMAP_STATUS_ATT_UIDVALIDITY,
                          MAILIMAP_STATUS_ATT_UNSEEN})
        mailimap_status_att_list_add(asked, att);
    mailimap_mailbox_data_status *answer = nullptr;
    const int result = mailimap_status(m_imap, folder.toUtf8().constData(), asked, &answer);
    mailimap_status_att_list_free(asked);
    if (result != MAILIMAP_NO_ERROR) {
        folderFailed(result, MAILIMAP_ERROR_STATUS, folder, QStringLiteral("the folder's status"));
        return std::nullopt;
    }
    ImapFolderStatus status;
    // An attribute the server leaves out stays 0.
    for (clistiter *it = clist_begin(answer->st_info_list); it; it = clist_next(it)) {
        auto *info = static_cast<mailimap_status_info *>(clist_content(it));
        switch (info->st_att) {
        case MAILIMAP_STATUS_ATT_MESSAGES: status.messages = info->st_value; break;
        case MAILIMAP_STATUS_ATT_UIDNEXT: status.uidNext = info->st_value; break;
        case MAILIMAP_STATUS_ATT_UIDVALIDITY: status.uidValidity = info->st_value; break;
        case MAILIMAP_STATUS_ATT_UNSEEN: status.unseen = info->st_value; break;
        default: break;
        }
    }
    mailimap_mailbox_data_status_free(answer);
    return status;
}

std::optional<ImapFolderStatus> EtpanSession::examine(const QString &folder)
{
    if (closed())
        return std::nullopt;
    // Cleared before EXAMINE, so a failed EXAMINE leaves no folder recorded as selected.
    m_selected.clear();
    const int result = mailimap_examine(m_imap, folder.toUtf8().constData());
    if (result != MAILIMAP_NO_ERROR) {
        folderFailed(result, MAILIMAP_ERROR_EXAMINE, folder, QStringLiteral("the folder"));
        return std::nullopt;
    }
    m_selected = folder;
    ImapFolderStatus status;
    // EXAMINE gives no unseen count, so unseen stays 0 here.
    if (const mailimap_selection_info *info = m_imap->imap_selection_info) {
        status.uidValidity = info->sel_uidvalidity;
        status.uidNext = info->sel_uidnext;
        status.messages = info->sel_exists;
    }
    return status;
}

// Takes ownership of set and type and frees both whatever the result. Answers without a UID are
// dropped, and the rest are sorted by ascending UID.
std::optional<QList<ImapMessage>> EtpanSession::runFetch(mailimap_set *set, mailimap_fetch_type *type, const QString &doing)
{
    clist *answer = nullptr;
    const int result = mailimap_uid_fetch(m_imap, set, type, &answer);
    mailimap_fetch_type_free(type);
    mailimap_set_free(set);
    if (result != MAILIMAP_NO_ERROR) {
        failed(result, doing);
        return std::nullopt;
    }
    QList<ImapMessage> messages;
    for (clistiter *it = clist_begin(answer); it; it = clist_next(it)) {
        ImapMessage message = readMessage(static_cast<mailimap_msg_att *>(clist_content(it)));
        if (message.uid != 0)
            messages.append(std::move(message));
    }
    mailimap_fetch_list_free(answer);
    std::sort(messages.begin(), messages.end(), [](const ImapMessage &a, const ImapMessage &b) { return a.uid < b.uid; });
    return messages;
}

// Works on the folder currently selected. whole gives full messages; otherwise only UID and flags.
std::optional<QList<ImapMessage>> EtpanSession::uidFetch(const QList<quint32> &uids, bool whole)
{
    if (closed())
        return std::nullopt;
    mailimap_set *set = mailimap_set_new_empty();
    for (const quint32 uid : uids)
        mailimap_set_add_single(set, uid);
    return runFetch(set, whole ? fetchType(true) : flagsOnly(), QStringLiteral("the messages"));
}

std::optional<QList<ImapMessage>> EtpanSession::fetchNew(quint32 fromUid, quint32 throughUid)
{
    if (closed())
        return std::nullopt;
    // UID 0 does not exist in IMAP, so the range starts at 1. A throughUid of 0 is libetpan's open
    // end "*".
    fromUid = qMax(fromUid, 1u);
    auto messages = runFetch(mailimap_set_new_interval(fromUid, throughUid), fetchType(false), QStringLiteral("the new messages"));
    // "N:*" names the last message even when its UID is below N.
    if (messages)
        messages->removeIf([&](const ImapMessage &m) { return m.uid < fromUid || (throughUid != 0 && m.uid > throughUid); });
    return messages;
}

std::optional<ImapMessage> EtpanSession::fetchWhole(quint32 uid)
{
    // A missing message is not an IMAP error: the FETCH succeeds with no answer for that UID.
    const auto messages = uidFetch({uid}, true);
    if (!messages)
        return std::nullopt;
    for (const ImapMessage &message : *messages) {
        if (message.uid == uid)
            return message;
    }
    // Only the error is set. The connection stays open, because the session itself is still
    // usable.
    m_error = {ImapFault::Folder, QStringLiteral("The message is no longer on the server"), {}};
    return std::nullopt;
}

std::optional<QList<quint32>> EtpanSession::unseenOf(const QList<quint32> &uids)
{
    // An empty list is answered without the network, even on a closed session.
    if (uids.isEmpty())
        return QList<quint32>{};
    if (closed())
        return std::nullopt;
    // NOOP first: the server tells of messages expunged by others before the FETCH, which
    // would otherwise still answer for them.
    const int result = mailimap_noop(m_imap);
    if (result != MAILIMAP_NO_ERROR) {
        failed(result, QStringLiteral("the check of known messages"));
        return std::nullopt;
    }
    const auto messages = uidFetch(uids, false);
    if (!messages)
        return std::nullopt;
    QList<quint32> unseen;
    for (const ImapMessage &message : *messages) {
        // Only UIDs the caller asked about are returned, so an extra answer from the server cannot
        // add one.
        if (!message.seen && uids.contains(message.uid))
            unseen.append(message.uid);
    }
    return unseen;
}

std::optional<quint32> EtpanSession::unseenCount()
{
    if (closed())
        return std::nullopt;
    // The single UNSEEN criterion, with every other field of the key left empty.
    mailimap_search_key *key = mailimap_search_key_new(MAILIMAP_SEARCH_KEY_UNSEEN, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                                       nullptr, nullptr, nullptr);
    clist *found = nullptr;
    const int result = mailimap_search(m_imap, nullptr, key, &found);
    mailimap_search_key_free(key);
    if (result != MAILIMAP_NO_ERROR) {
        failed(result, QStringLiteral("the search for unseen messages"));
        return std::nullopt;
    }
    // SEARCH returns one entry per matching message, so its length is the count.
    const auto count = quint32(clist_count(found));
    mailimap_search_result_free(found);
    return count;
}

bool EtpanSession::markSeen(const QString &folder, quint32 uid)
{
    if (closed())
        return false;
    // SELECT, unlike EXAMINE, opens the folder read-write, which STORE needs.
    int result = mailimap_select(m_imap, folder.toUtf8().constData());
    if (result != MAILIMAP_NO_ERROR)
        return result == MAILIMAP_ERROR_SELECT ? fail(ImapFault::Folder, QStringLiteral("The server has no folder \"%1\"").arg(folder))
                                               : failed(result, QStringLiteral("the folder"));
    // The folder is now read-write, so it no longer counts as the EXAMINEd one until examine below
    // sets it again.
    m_selected.clear();
    mailimap_flag_list *flags = mailimap_flag_list_new_empty();
    mailimap_flag_list_add(flags, mailimap_flag_new_seen());
    // Adds \Seen silently, so the server sends no FETCH of the new flags back.
    mailimap_store_att_flags *store = mailimap_store_att_flags_new_add_flags_silent(flags);
    // UID 0: every message of the folder (1:*).
    mailimap_set *set = uid ? mailimap_set_new_single(uid) : mailimap_set_new_interval(1, 0);
    result = mailimap_uid_store(m_imap, set, store);
    mailimap_set_free(set);
    mailimap_store_att_flags_free(store);
    if (result != MAILIMAP_NO_ERROR)
        return failed(result, QStringLiteral("to mark the message as read"));
    // Back to read-only, so that a later fetch cannot mark anything by mistake.
    return examine(folder).has_value();
}

// Without IDLE support it polls wakeFd only. Otherwise it sends IDLE, then polls the server's
// socket and wakeFd for up to maxSeconds. It always sends DONE before returning a result other
// than Failed.
ImapIdleEnd EtpanSession::idle(int wakeFd, int maxSeconds)
{
    if (closed())
        return ImapIdleEnd::Failed;
    if (!mailimap_has_idle(m_imap)) {
        // No IDLE: a plain wait, then the caller looks again.
        pollfd wake{wakeFd, POLLIN, 0};
        // maxSeconds 1500 waits at most 1,500,000 ms. With wakeFd below 0 the poll has no
        // descriptors and only sleeps. A timeout or an error returns Activity, which makes the
        // caller look again.
        const int ready = ::poll(&wake, wakeFd >= 0 ? 1 : 0, maxSeconds * 1000);
        return ready > 0 ? ImapIdleEnd::Woken : ImapIdleEnd::Activity;
    }
    int result = mailimap_idle(m_imap);
    if (result != MAILIMAP_NO_ERROR) {
        failed(result, QStringLiteral("waiting for new mail (IDLE)"));
        return ImapIdleEnd::Failed;
    }
    ImapIdleEnd end = ImapIdleEnd::Renew;
    // What the server said along with its go-ahead is already read into the buffer.
    if (m_imap->imap_stream->read_buffer_len > 0) {
        end = ImapIdleEnd::Activity;
    } else {
        // fds[1] is ignored when wakeFd is below 0, because the poll count is then 1.
        pollfd fds[2] = {{mailimap_idle_get_fd(m_imap), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int ready;
        do
            ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, maxSeconds * 1000);
        while (ready < 0 && errno == EINTR);
        if (ready > 0)
            end = (fds[1].revents & POLLIN) && !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ? ImapIdleEnd::Woken : ImapIdleEnd::Activity;
    }
    // DONE ends the IDLE even when woken, because the server takes no other command until it does.
    result = mailimap_idle_done(m_imap);
    if (result != MAILIMAP_NO_ERROR) {
        failed(result, QStringLiteral("waiting for new mail (IDLE)"));
        return ImapIdleEnd::Failed;
    }
    return end;
}

} // namespace mailwick

// The library's one entry: a new connection for ImapSession.
extern "C" __attribute__((visibility("default"))) mailwick::ImapConnection *mailwick_imap_connection(int timeoutSeconds)
{
    // The caller owns the returned session and deletes it through ImapConnection's virtual
    // destructor.
    return new mailwick::EtpanSession(timeoutSeconds);
}
