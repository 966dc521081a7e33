/*
 * Judges a server's DER certificate chain. It fingerprints the server's own certificate with
 * SHA-256, verifies the parsed chain against the host with Qt, and accepts the chain when
 * verification found no errors or when the user accepted that exact fingerprint.
 */
#include "CertificateCheck.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslError>
#include <QStringList>

namespace mailwick {

QString certificateFingerprint(const QByteArray &der)
{
    if (der.isEmpty())
        return {};
    // toHex gives lower-case hex, which is the form stored as an accepted certificate.
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
}

CertificateVerdict checkCertificate(const QList<QByteArray> &chain, const QString &host, const QString &acceptedFingerprint)
{
    CertificateVerdict verdict;
    if (chain.isEmpty()) {
        verdict.problem = QStringLiteral("The server sent no certificate");
        return verdict;
    }
    // The fingerprint is taken before parsing, so it is reported even when the certificate cannot
    // be read.
    verdict.fingerprint = certificateFingerprint(chain.first());
    QList<QSslCertificate> certificates;
    for (const QByteArray &der : chain)
        certificates.append(QSslCertificate(der, QSsl::Der));
    if (certificates.first().isNull()) {
        verdict.problem = QStringLiteral("The server's certificate could not be read");
        return verdict;
    }
    const QList<QSslError> errors = QSslCertificate::verify(certificates, host);
    QStringList reasons;
    for (const QSslError &error : errors) {
        // The same error raised for several certificates is listed once.
        if (!reasons.contains(error.errorString()))
            reasons.append(error.errorString());
    }
    verdict.problem = reasons.join(QStringLiteral("; "));
    // The user's acceptance holds for that certificate only: a changed one is checked again.
    verdict.accepted = errors.isEmpty()
                       || (!acceptedFingerprint.isEmpty() && acceptedFingerprint.compare(verdict.fingerprint, Qt::CaseInsensitive) == 0);
    return verdict;
}

} // namespace mailwick
