#pragma once

// A real dovecot for the IMAP tests, started on 127.0.0.1 on a free port with a configuration
// the test writes: two passwd-file users, "ann" with the password "secret" and "bob" with
// "bobsecret", each with Maildir folders of their own in a temporary folder, TLS (or STARTTLS, or none) with certificates the test makes with openssl.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace mailwick::test {

// Whether dovecot, doveadm and openssl are there.
bool haveDovecot();

// Runs a tool to its end (two minutes at most), with input on its standard input and the
// environment's NAME=value pairs added; what it said is printed when it fails. output, when
// given, gets its standard output.
bool runToEnd(const QString &program, const QStringList &arguments, const QByteArray &input = {},
              const QStringList &environment = {}, QByteArray *output = nullptr);

// A loopback port nobody listens on now, and whether somebody listens on one.
int freeLoopbackPort();
bool listeningOn(int port);

// A certificate made with openssl: an authority of the test's own, or a server's certificate
// signed by one (or by itself); PEM files.
struct TestCertificate {
    QString certificate;
    QString key;
};
// An authority; its certificate goes into the trusted set of a test that wants it trusted.
TestCertificate makeAuthority(const QString &folder, const QString &name);
// A server certificate for the host names (DNS names; an address as an IP entry), signed by
// the authority or, without one, by itself; days < 0 makes one that has already expired.
TestCertificate makeServerCertificate(const QString &folder, const QString &name, const QStringList &hosts,
                                      const TestCertificate *authority = nullptr, int days = 30);

class TestDovecot {
public:
    enum class Security { Tls, StartTls, Plain };
    TestDovecot();
    ~TestDovecot();
    // Starts it, with the certificate for TLS (or STARTTLS); false with a warning when it did
    // not come up. idleNotifySeconds: how often IDLE tells of changes.
    bool start(Security security, const TestCertificate &certificate = {}, int idleNotifySeconds = 1);
    // Stopped, its mail kept; start() again serves the same mail on the same port.
    void stop();
    bool running() const;
    int port() const { return m_port; }
    QString root() const { return m_dir.path(); }
    // doveadm as the server's user.
    bool doveadm(const QStringList &arguments, const QByteArray &input = {}, QByteArray *output = nullptr);
    // The mail of a user ("ann" unless named) below:
    // A message saved into the folder (as a delivery would); true when saved.
    bool save(const QString &folder, const QByteArray &message, const QString &user = QStringLiteral("ann"));
    // Many at once, written into the Maildir as a delivery agent does.
    bool saveMany(const QString &folder, const QList<QByteArray> &messages, const QString &user = QStringLiteral("ann"));
    bool createFolder(const QString &folder, const QString &user = QStringLiteral("ann"));
    // The flags of the message with that UID ("\\Seen \\Recent ..."), empty when there is none.
    QString flags(const QString &folder, quint32 uid, const QString &user = QStringLiteral("ann"));
    bool setSeen(const QString &folder, quint32 uid, const QString &user = QStringLiteral("ann"));
    bool expunge(const QString &folder, quint32 uid);
    // A new UIDVALIDITY for the folder: its mail made anew (as a server restored from a backup).
    bool renewUidValidity(const QString &folder);
    quint32 uidValidity(const QString &folder);

private:
    QString maildir(const QString &user, const QString &folder) const;
    QByteArray config(Security security, const TestCertificate &certificate, int idleNotifySeconds) const;
    QTemporaryDir m_dir;
    int m_port = 0;
    QString m_configPath;
    std::unique_ptr<QProcess> m_daemon;
};

// A message with that subject from Ann Lee.
QByteArray imapTestMessage(const QByteArray &subject, const QByteArray &body = "Hello\n");

} // namespace mailwick::test
