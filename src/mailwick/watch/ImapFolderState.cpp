/*
 * Reads and writes an IMAP folder's state file, a four-line text of header, "uidvalidity N",
 * "lastuid N" and "end", where any flaw reads as a folder never seen. It also builds and parses
 * the "validity/uid" message keys and counts the doubling reconnect pause.
 */
#include "ImapFolderState.h"
#include "WatchState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace mailwick {

namespace {

constexpr QByteArrayView kHeader = "mailwick imap state 1";

} // namespace

QString imapStatePath(const QString &accountId, const QString &folder)
{
    // The same folder of state files as the watched folders', under a name no path can take.
    return watchStatePath(QStringLiteral("imap:") + accountId + QLatin1Char('/') + folder);
}

ImapFolderState loadImapState(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The writer ends with "\nend\n", so a whole file splits into five lines; a cut-off write
    // lacks "end" and is refused.
    if (lines.size() < 4 || lines[0] != kHeader || lines[3] != "end")
        return {};
    ImapFolderState state;
    bool validityOk = false, uidOk = false;
    // The 12 and 8 skip "uidvalidity " and "lastuid "; the prefixes themselves are checked below.
    state.uidValidity = lines[1].mid(12).toUInt(&validityOk);
    state.lastUid = lines[2].mid(8).toUInt(&uidOk);
    if (!lines[1].startsWith("uidvalidity ") || !lines[2].startsWith("lastuid ") || !validityOk || !uidOk)
        return {};
    state.stored = true;
    return state;
}

bool saveImapState(const QString &path, const ImapFolderState &state)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(kHeader.toByteArray() + "\nuidvalidity " + QByteArray::number(state.uidValidity) + "\nlastuid "
               + QByteArray::number(state.lastUid) + "\nend\n");
    return file.commit();
}

QByteArray imapMessageKey(quint32 uidValidity, quint32 uid)
{
    return QByteArray::number(uidValidity) + '/' + QByteArray::number(uid);
}

bool parseImapMessageKey(const QByteArray &key, quint32 &uidValidity, quint32 &uid)
{
    const qsizetype slash = key.indexOf('/');
    bool validityOk = false, uidOk = false;
    uidValidity = key.left(slash).toUInt(&validityOk);
    uid = key.mid(slash + 1).toUInt(&uidOk);
    // Requiring slash > 0 refuses a key with no slash or an empty validity part.
    return slash > 0 && validityOk && uidOk;
}

int ReconnectPause::failed()
{
    // Successive failures return 2000, 4000, … 256000, then 300000 from then on.
    const int pause = m_next;
    m_next = qMin(m_next * 2, kMostMs);
    return pause;
}

} // namespace mailwick
