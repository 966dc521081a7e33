/*
 * Tests an account the way a watch would: one blocking ImapSession logs in, lists the folders,
 * checks each watched folder against that list and asks STATUS of the ones found, building one
 * line of parts joined by commas. Any failure returns at once, with the session's error as the
 * message and ok false.
 */
#include "AccountProbe.h"
#include "ImapSession.h"

namespace mailwick {

ProbeResult probeAccount(const Account &account, const QString &password)
{
    ProbeResult probe;
    ImapSession session;
    if (!session.open(account, password)) {
        probe.message = session.error().message;
        if (session.error().fault == ImapFault::Certificate) {
            probe.certificateFingerprint = session.error().fingerprint;
            const QString message = session.error().message;
            // Keeps the text between the first ": " and " (SHA-256". For example, a message
            // "Refused: expired (SHA-256 ab)" gives "expired".
            probe.certificateProblem = message.section(QStringLiteral(": "), 1).section(QStringLiteral(" (SHA-256"), 0, 0);
            // The editor shows the reason and the fingerprint beside the trust button: the
            // result line only says what happened.
            probe.message = QStringLiteral("The server's certificate was refused");
        }
        return probe;
    }
    const auto folders = session.listFolders();
    if (!folders) {
        probe.message = session.error().message;
        return probe;
    }
    probe.folders = *folders;
    QStringList found;
    for (const QString &folder : account.folders) {
        // INBOX is the same folder in any case.
        const bool inbox = folder.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) == 0;
        // Any other folder name must match exactly, case included.
        const bool has = inbox ? folders->contains(QStringLiteral("INBOX"), Qt::CaseInsensitive) : folders->contains(folder);
        (has ? found : probe.missing).append(folder);
    }
    // The count of all the server's folders comes first, then one part for each found folder, then
    // one for each missing one.
    QStringList parts{folders->size() == 1 ? QStringLiteral("1 folder") : QStringLiteral("%1 folders").arg(folders->size())};
    for (const QString &folder : std::as_const(found)) {
        const auto status = session.status(folder);
        if (!status) {
            probe.message = session.error().message;
            return probe;
        }
        parts.append(QStringLiteral("%1 has %2 %3, %4 unread")
                         .arg(folder)
                         .arg(status->messages)
                         .arg(status->messages == 1 ? QStringLiteral("message") : QStringLiteral("messages"))
                         .arg(status->unseen));
    }
    for (const QString &folder : std::as_const(probe.missing))
        parts.append(QStringLiteral("no folder \"%1\"").arg(folder));
    // With a folder missing, the message still begins "Connected", but ok stays false.
    probe.ok = probe.missing.isEmpty();
    probe.message = QStringLiteral("Connected: ") + parts.join(QStringLiteral(", "));
    return probe;
}

} // namespace mailwick
