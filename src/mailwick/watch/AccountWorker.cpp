#include "AccountWorker.h"

#include <QMutexLocker>

#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace mailwick {

namespace {

// New mail is fetched this many UIDs at a time: a restore of many thousands is never held whole.
constexpr quint32 kFetchSpan = 500;
// Connection failures in a row before the user is told: the first pauses (2, 4 and 8 s) cover
// a server's restart.
constexpr int kToldAfterFailures = 4;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

AccountWorker::AccountWorker(Start start, QObject *parent) : QThread(parent), m_start(std::move(start))
{
    qRegisterMetaType<mailwick::ImapMessage>();
    qRegisterMetaType<QList<mailwick::ImapMessage>>();
    qRegisterMetaType<mailwick::ImapError>();
    qRegisterMetaType<QList<quint32>>();
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

AccountWorker::~AccountWorker()
{
    stop();
    for (const int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

void AccountWorker::stop()
{
    requestStop();
    wait();
}

void AccountWorker::requestStop()
{
    m_stopping = true;
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "s", 1);
    if (ImapSession *imap = m_session.load())
        imap->interrupt();
}

void AccountWorker::setWatched(const QString &folder, const QList<quint32> &uids)
{
    QMutexLocker lock(&m_mutex);
    m_watched.insert(folder, uids);
}

void AccountWorker::markRead(const QString &folder, quint32 uid)
{
    {
        QMutexLocker lock(&m_mutex);
        m_toMark.append({folder, uid});
    }
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "m", 1);
}

void AccountWorker::rewind(const QString &folder, quint32 lastUid, int afterMs)
{
    QMutexLocker lock(&m_mutex);
    const qint64 due = steadyMs() + afterMs;
    const auto found = m_rewinds.constFind(folder);
    m_rewinds.insert(folder, {found == m_rewinds.cend() ? lastUid : qMin(found->lastUid, lastUid), due});
}

void AccountWorker::lookAgain()
{
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "l", 1);
}

bool AccountWorker::waitsForRewind(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_rewinds.constFind(folder);
    if (found == m_rewinds.cend())
        return false;
    if (steadyMs() < found->due)
        return true;
    ImapFolderState &state = m_start.states[folder];
    state.lastUid = qMin(state.lastUid, found->lastUid);
    m_rewinds.erase(found);
    return false;
}

void AccountWorker::drainWake()
{
    char buffer[64];
    while (m_wake[0] >= 0 && ::read(m_wake[0], buffer, sizeof buffer) > 0) {
    }
}

bool AccountWorker::pause(int ms)
{
    pollfd wake{m_wake[0], POLLIN, 0};
    ::poll(&wake, 1, ms);
    drainWake();
    return !m_stopping;
}

void AccountWorker::run()
{
    ReconnectPause pauses;
    int inARow = 0; // failed connections since the last that held
    while (!m_stopping) {
        ImapSession imap(m_start.timeoutSeconds);
        m_session = &imap;
        const bool held = session(imap);
        m_session = nullptr;
        if (m_stopping)
            break;
        const ImapError error = imap.error();
        // A refused login, certificate or folder waits for the settings to change.
        const bool final = error.fault == ImapFault::Login || error.fault == ImapFault::Certificate
                           || error.fault == ImapFault::Folder || error.fault == ImapFault::Refused;
        inARow = held ? 1 : inARow + 1;
        // A server restarting is no news: the user hears of a connection that stays away.
        if (final || inARow >= kToldAfterFailures)
            emit failed(error, final);
        if (final)
            break;
        if (held)
            pauses.succeeded();
        if (!pause(pauses.failed()))
            break;
    }
}

bool AccountWorker::session(ImapSession &imap)
{
    if (!imap.open(m_start.account, m_start.password))
        return false;
    bool held = false;
    while (!m_stopping) {
        for (const QString &folder : std::as_const(m_start.folders)) {
            if (!check(imap, folder))
                return held;
        }
        if (!held)
            emit recovered();
        held = true;
        if (!markPending(imap))
            return held;
        if (m_start.idle && m_start.folders.size() == 1) {
            const ImapSession::IdleEnd end = imap.idle(m_wake[0], m_start.idleRenewSeconds);
            drainWake();
            if (end == ImapSession::IdleEnd::Failed)
                return held;
        } else if (!pause(m_start.pollMs > 0 ? m_start.pollMs : qMax(1, m_start.account.pollMinutes) * 60 * 1000)) {
            break;
        }
    }
    return held;
}

bool AccountWorker::unchanged(ImapSession &imap, const QString &folder)
{
    const auto status = imap.status(folder);
    if (!status)
        return false;
    const ImapFolderState &state = m_start.states[folder];
    bool watching;
    {
        QMutexLocker lock(&m_mutex);
        watching = !m_watched.value(folder).isEmpty() || m_rewinds.contains(folder);
    }
    if (watching || status->uidValidity != state.uidValidity || status->uidNext != state.lastUid + 1)
        return false;
    emit unseenCounted(folder, status->unseen);
    return true;
}

bool AccountWorker::check(ImapSession &imap, const QString &folder)
{
    const bool polled = !(m_start.idle && m_start.folders.size() == 1);
    if (polled && m_looked.contains(folder) && unchanged(imap, folder))
        return true;
    if (!imap.isOpen())
        return false;
    if (waitsForRewind(folder))
        return true;
    const auto status = imap.examine(folder);
    if (!status)
        return false;
    ImapFolderState &state = m_start.states[folder];
    const bool atStart = !m_looked.contains(folder);

    if (!state.stored || state.uidValidity != status->uidValidity) {
        // Mail of a folder never seen, or seen under another UIDVALIDITY, is not news: the
        // state begins again from the next UID.
        state = {true, status->uidValidity, status->uidNext > 0 ? status->uidNext - 1 : 0};
        emit arrived(folder, status->uidValidity, status->uidNext, {}, atStart);
    } else if (status->uidNext == 0 || status->uidNext > state.lastUid + 1 || atStart) {
        if (!fetchNew(imap, folder, state, status->uidNext, atStart))
            return false;
    }
    const auto unseen = imap.unseenCount();
    if (!unseen)
        return false;
    emit unseenCounted(folder, *unseen);
    m_looked.insert(folder);
    return checkWatched(imap, folder);
}

bool AccountWorker::fetchNew(ImapSession &imap, const QString &folder, ImapFolderState &state, quint32 uidNext, bool atStart)
{
    bool any = false;
    // Without UIDNEXT (a server that does not say it) one fetch to the last message.
    do {
        const quint32 from = state.lastUid + 1;
        const quint32 through = uidNext == 0 ? 0 : qMin(uidNext - 1, from + kFetchSpan - 1);
        const auto messages = imap.fetchNew(from, through);
        if (!messages)
            return false;
        if (!messages->isEmpty()) {
            state.lastUid = messages->last().uid;
            emit arrived(folder, state.uidValidity, uidNext, *messages, atStart);
            any = true;
        } else if (through != 0) {
            state.lastUid = through;
        }
        if (through == 0)
            break;
    } while (state.lastUid + 1 < uidNext && !m_stopping);
    if (!any && atStart)
        emit arrived(folder, state.uidValidity, uidNext, {}, true);
    return true;
}

bool AccountWorker::checkWatched(ImapSession &imap, const QString &folder)
{
    QList<quint32> watched;
    {
        QMutexLocker lock(&m_mutex);
        watched = m_watched.value(folder);
    }
    if (watched.isEmpty())
        return true;
    const auto unseen = imap.unseenOf(watched);
    if (!unseen)
        return false;
    QList<quint32> gone;
    for (const quint32 uid : std::as_const(watched)) {
        if (!unseen->contains(uid))
            gone.append(uid);
    }
    if (!gone.isEmpty()) {
        {
            QMutexLocker lock(&m_mutex);
            m_watched[folder].removeIf([&](quint32 uid) { return gone.contains(uid); });
        }
        emit readElsewhere(folder, gone);
    }
    return true;
}

bool AccountWorker::markPending(ImapSession &imap)
{
    QList<QPair<QString, quint32>> toMark;
    {
        QMutexLocker lock(&m_mutex);
        toMark.swap(m_toMark);
    }
    for (const auto &[folder, uid] : std::as_const(toMark)) {
        if (!imap.markSeen(folder, uid)) {
            // Asked again once connected anew.
            QMutexLocker lock(&m_mutex);
            m_toMark.append({folder, uid});
            return false;
        }
    }
    // Back on this worker's folder, examined, for its IDLE.
    if (!toMark.isEmpty() && m_start.folders.size() == 1)
        return imap.examine(m_start.folders.first()).has_value() && check(imap, m_start.folders.first());
    return true;
}

} // namespace mailwick
