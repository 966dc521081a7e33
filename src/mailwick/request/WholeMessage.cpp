/*
 * Opens an account message in full from the subject link. A fetch registered for each kind of
 * origin brings the message's text, which is saved once in the cache folder under a name made from
 * where the message lives, so a later click opens that file without fetching again. When there is
 * no fetch or it fails, the kept copy opens instead.
 */
#include "WholeMessage.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace mailwick {

namespace {

QHash<int, WholeMessageFetch> &fetches()
{
    static QHash<int, WholeMessageFetch> registered;
    return registered;
}

// One file a message, named by where it lives, so that a second click reads the same file.
QString wholeMessagePath(const MailOrigin &origin)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/mailwick/whole");
    // Account and folder become the hex of their UTF-8 text, so any character in them gives a
    // valid file name: account "a" and folder "b" give "612f62". The UID validity in the name
    // gives a folder whose validity changed new file names.
    const QByteArray key = (origin.account + QLatin1Char('/') + origin.folder).toUtf8().toHex();
    return folder + QStringLiteral("/%1-%2-%3.eml").arg(QString::fromLatin1(key)).arg(origin.uidValidity).arg(origin.uid);
}

bool writeWhole(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes beside the path and renames only on commit, so the existence check at a
    // click never finds a half-written message.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

} // namespace

void setWholeMessageFetch(MailOrigin::Kind kind, WholeMessageFetch fetch)
{
    if (fetch)
        fetches().insert(int(kind), std::move(fetch));
    else
        fetches().remove(int(kind));
}

OpenWhole wholeMessageFor(const Request &request)
{
    // Empty for a request with no origin or with an origin that is not IMAP.
    if (!request.origin || request.origin->kind != MailOrigin::Kind::Imap)
        return {};
    const MailOrigin origin = *request.origin;
    return [origin](const QString &copyPath, std::function<void(const QString &)> open) {
        const QString path = wholeMessagePath(origin);
        if (QFileInfo::exists(path)) {
            open(path);
            return;
        }
        // Looked up at the click: the watch may have ended or started since the dialog opened.
        const WholeMessageFetch fetch = fetches().value(int(origin.kind));
        if (!fetch) {
            open(copyPath);
            return;
        }
        fetch(origin, [path, copyPath, open](const QByteArray &text, const QString &problem) {
            if (!text.isEmpty() && writeWhole(path, text)) {
                open(path);
                return;
            }
            // A failure that gives no reason, such as text that arrived but could not be written,
            // is reported as a save failure.
            std::fprintf(stderr, "mailwick: the whole message could not be fetched (%s); opening its start\n",
                         qPrintable(problem.isEmpty() ? QStringLiteral("it could not be saved") : problem));
            open(copyPath);
        });
    };
}

} // namespace mailwick
