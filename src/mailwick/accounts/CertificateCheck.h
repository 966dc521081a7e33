#pragma once

// Mailwick's own check of an IMAP server's certificate: libetpan does none. The chain is
// verified against the system's authorities and the account's host name; a certificate that
// fails is still taken when the user accepted that very certificate (its SHA-256 fingerprint)
// for the account.

#include <QByteArray>
#include <QList>
#include <QString>

namespace mailwick {

struct CertificateVerdict {
    bool accepted = false;
    // Of the server's own certificate: hex, lower case.
    QString fingerprint;
    // Why the chain failed, for the user; empty when it passed.
    QString problem;
};

// chain: DER certificates as the server sent them, its own first.
CertificateVerdict checkCertificate(const QList<QByteArray> &chain, const QString &host, const QString &acceptedFingerprint);

// The SHA-256 fingerprint of one DER certificate, hex, lower case; empty for no certificate.
QString certificateFingerprint(const QByteArray &der);

} // namespace mailwick
