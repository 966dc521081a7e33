/*
 * Runs a Dovecot IMAP server for tests on a free loopback port, out of a temporary folder that
 * holds its configuration, a passwd file for two accounts and their Maildirs, and makes the
 * OpenSSL certificates it can serve. The constructor lays out the folder and picks the port once;
 * start writes a configuration for the chosen security and waits until the port accepts
 * connections. The mail helpers then go through doveadm with that same configuration file, or
 * write into a Maildir directly. runToEnd runs every external tool and turns a failing exit into
 * false, with the tool's output in a warning.
 */
#include "TestDovecot.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mailwick::test {

namespace {

const QString kDovecot = QStringLiteral("/usr/sbin/dovecot");

} // namespace

bool runToEnd(const QString &program, const QStringList &arguments, const QByteArray &input,
              const QStringList &environment, QByteArray *output)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    // When output is wanted, standard error stays apart so *output holds standard output alone;
    // otherwise both are merged into the text the warning prints.
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    process.write(input);
    // Closing the write channel lets a tool that reads standard input, such as doveadm save, see
    // the end of its input.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    const QByteArray said = process.readAllStandardOutput();
    if (output)
        *output = said;
    // Output is stored before this check, so a caller sees what the tool said even when it failed;
    // a crash or any non-zero exit code is a failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "said:" << said << process.readAllStandardError();
        return false;
    }
    return true;
}

static sockaddr_in loopbackPort(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 makes the kernel choose a free port, which getsockname reads back; the
    // socket is closed at once, so the number returned is not held by anything.
    sockaddr_in address = loopbackPort(0);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool listeningOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopbackPort(port);
    // A successful connect means something accepts on the port; a refused connection reads as not
    // listening.
    const bool open = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

bool haveDovecot()
{
    return QFileInfo::exists(kDovecot) && !QStandardPaths::findExecutable(QStringLiteral("doveadm")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty();
}

TestCertificate makeAuthority(const QString &folder, const QString &name)
{
    // The files are name.pem and name.key inside folder.
    const TestCertificate made{folder + QLatin1Char('/') + name + QStringLiteral(".pem"), folder + QLatin1Char('/') + name + QStringLiteral(".key")};
    // A self-signed CA, valid for 30 days, with an unencrypted key (-nodes); the paths are
    // returned whatever openssl's exit was.
    runToEnd(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                        QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                                        QStringLiteral("/CN=") + name, QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                        QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"),
                                        QStringLiteral("-keyout"), made.key, QStringLiteral("-out"), made.certificate});
    return made;
}

TestCertificate makeServerCertificate(const QString &folder, const QString &name, const QStringList &hosts,
                                      const TestCertificate *authority, int days)
{
    const QString base = folder + QLatin1Char('/') + name;
    const TestCertificate made{base + QStringLiteral(".pem"), base + QStringLiteral(".key")};
    QStringList names;
    for (const QString &host : hosts)
        names.append((host.front().isDigit() ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + host);
    const QString extensions = writeTestFile(base + QStringLiteral(".ext"),
                                             "subjectAltName=" + names.join(QLatin1Char(',')).toUtf8() + "\n"
                                             "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    // The subject's CN is the first host, or empty when hosts is empty, since value(0) then gives
    // an empty string.
    runToEnd(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                        QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=") + hosts.value(0),
                                        QStringLiteral("-keyout"), made.key, QStringLiteral("-out"), base + QStringLiteral(".csr")});
    // Negative days: its end lies before its start, so it has expired already.
    QStringList sign{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), base + QStringLiteral(".csr"),
                     QStringLiteral("-extfile"), extensions, QStringLiteral("-out"), made.certificate,
                     QStringLiteral("-days"), QString::number(days)};
    // With an authority the request is signed by it, and -CAcreateserial creates the serial file
    // on first use; without one the certificate signs itself with its own key.
    if (authority)
        sign << QStringLiteral("-CA") << authority->certificate << QStringLiteral("-CAkey") << authority->key << QStringLiteral("-CAcreateserial");
    else
        sign << QStringLiteral("-signkey") << made.key;
    runToEnd(QStringLiteral("openssl"), sign);
    return made;
}

TestDovecot::TestDovecot() : m_dir(QDir::tempPath() + QStringLiteral("/mailwick-dovecot-XXXXXX"))
{
    // Dovecot keeps mail for no account of uid 0: as root the account is nobody's, in a
    // folder that only its owner and the mail user may enter.
    const QString server = m_dir.path();
    // ExeOther lets the mail user pass through to the homes when, as root, it is not the owner of
    // the folder.
    QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    QDir().mkpath(server + QStringLiteral("/run"));
    const bool root = ::getuid() == 0;
    // As root the mail files go to uid and gid 65534; otherwise they belong to the test's own
    // user.
    const uint mailUid = root ? 65534 : ::getuid();
    const uint mailGid = root ? 65534 : ::getgid();
    QByteArray passwd;
    for (const auto &[user, password, home] : {std::tuple{"ann", "secret", "/home"}, std::tuple{"bob", "bobsecret", "/home-bob"}}) {
        const QString folder = server + QLatin1String(home);
        QDir().mkpath(folder);
        if (::chown(QFile::encodeName(folder).constData(), mailUid, mailGid) != 0)
            qWarning("cannot give the mail folder to the mail user");
        // One passwd-file line per account, user:{PLAIN}password:uid:gid::home::, with home the
        // folder just created; for a uid of 1000 the first account's line ends
        // ":1000:1000::<dir>/home::".
        passwd += QByteArray(user) + ":{PLAIN}" + password + ":" + QByteArray::number(mailUid) + ":" + QByteArray::number(mailGid)
                  + "::" + QFile::encodeName(folder) + "::\n";
    }
    writeTestFile(server + QStringLiteral("/passwd"), passwd);
    // Picked once here, so every later start listens on the same port and a client configured
    // earlier still finds the server.
    m_port = freeLoopbackPort();
}

TestDovecot::~TestDovecot()
{
    stop();
}

QByteArray TestDovecot::config(Security security, const TestCertificate &certificate, int idleNotifySeconds) const
{
    const QByteArray server = QFile::encodeName(m_dir.path());
    // Run, state and log paths all lie inside the temporary folder; mail_location resolves ~
    // against the passwd home, the same layout that maildir() rebuilds.
    QByteArray conf = "base_dir = " + server + "/run\nstate_dir = " + server + "/state\nlog_path = " + server + "/dovecot.log\n"
                      "protocols = imap\nlisten = 127.0.0.1\nauth_mechanisms = plain login\nfirst_valid_uid = 0\n"
                      "mail_location = maildir:~/Maildir\n"
                      "imap_idle_notify_interval = " + QByteArray::number(idleNotifySeconds) + " secs\n"
                      "passdb {\n  driver = passwd-file\n  args = " + server + "/passwd\n}\n"
                      "userdb {\n  driver = passwd-file\n  args = " + server + "/passwd\n}\n"
                      "service pop3-login {\n  inet_listener pop3 {\n    port = 0\n  }\n}\n";
    const QByteArray port = QByteArray::number(m_port);
    // The port goes to exactly one listener: Tls puts it on imaps, with TLS from the first byte,
    // and any other Security puts it on plain imap; port 0 switches the other listener, and pop3
    // above, off.
    if (security == Security::Tls) {
        conf += "service imap-login {\n  inet_listener imap {\n    port = 0\n  }\n"
                "  inet_listener imaps {\n    address = 127.0.0.1\n    port = " + port + "\n    ssl = yes\n  }\n}\n";
    } else {
        conf += "service imap-login {\n  inet_listener imap {\n    address = 127.0.0.1\n    port = " + port + "\n  }\n"
                "  inet_listener imaps {\n    port = 0\n  }\n}\n";
    }
    // Plain allows plaintext logins without TLS; any other mode requires TLS and reads the
    // certificate and key from the files named after '<'.
    if (security == Security::Plain) {
        conf += "ssl = no\ndisable_plaintext_auth = no\n";
    } else {
        conf += "ssl = required\ndisable_plaintext_auth = yes\nssl_cert = <" + QFile::encodeName(certificate.certificate)
                + "\nssl_key = <" + QFile::encodeName(certificate.key) + "\n";
    }
    // Without root, Dovecot's internal and login users become the running user, or nobody when
    // USER is empty.
    if (::getuid() != 0) {
        const QByteArray user = qgetenv("USER").isEmpty() ? QByteArray("nobody") : qgetenv("USER");
        conf += "default_internal_user = " + user + "\ndefault_login_user = " + user + "\n";
    }
    return conf;
}

bool TestDovecot::start(Security security, const TestCertificate &certificate, int idleNotifySeconds)
{
    // A running server is stopped first, so its port is free before the new configuration starts
    // on it.
    stop();
    m_configPath = writeTestFile(m_dir.path() + QStringLiteral("/dovecot.conf"), config(security, certificate, idleNotifySeconds));
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    m_daemon->start(kDovecot, {QStringLiteral("-F"), QStringLiteral("-c"), m_configPath});
    if (!m_daemon->waitForStarted())
        return false;
    // Up to 200 checks 50 ms apart, about ten seconds; if dovecot exits meanwhile, its output and
    // log go to the warning and start fails at once.
    for (int i = 0; i < 200 && !listeningOn(m_port); ++i) {
        if (m_daemon->state() != QProcess::Running) {
            qWarning().noquote() << "dovecot ended:" << m_daemon->readAll() << contentOf(m_dir.path() + QStringLiteral("/dovecot.log"));
            return false;
        }
        QThread::msleep(50);
    }
    return listeningOn(m_port);
}

void TestDovecot::stop()
{
    if (!m_daemon)
        return;
    m_daemon->terminate();
    // A terminate gets ten seconds before a kill, and two more seconds to end after it.
    if (!m_daemon->waitForFinished(10000))
        m_daemon->kill();
    m_daemon->waitForFinished(2000);
    m_daemon.reset();
    // Its processes let go of the port before a start on it again.
    for (int i = 0; i < 100 && listeningOn(m_port); ++i)
        QThread::msleep(50);
}

bool TestDovecot::running() const
{
    return m_daemon && m_daemon->state() == QProcess::Running;
}

bool TestDovecot::doveadm(const QStringList &arguments, const QByteArray &input, QByteArray *output)
{
    // -c points doveadm at this server's configuration, so start must have written m_configPath
    // before any doveadm helper runs.
    return runToEnd(QStringLiteral("doveadm"), QStringList{QStringLiteral("-c"), m_configPath} + arguments, input, {}, output);
}

QString TestDovecot::maildir(const QString &user, const QString &folder) const
{
    // The home of the account "ann" is /home and any other account's is /home-<user>, as the
    // constructor made them; INBOX in any case is the Maildir's root and every other folder is
    // "/.<name>", so ("bob", "Sent") gives <dir>/home-bob/Maildir/.Sent.
    return m_dir.path() + (user == QLatin1String("ann") ? QStringLiteral("/home") : QStringLiteral("/home-") + user) + QStringLiteral("/Maildir")
           + (folder.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) == 0 ? QString() : QStringLiteral("/.") + folder);
}

bool TestDovecot::save(const QString &folder, const QByteArray &message, const QString &user)
{
    // doveadm save reads the one message from standard input.
    return doveadm({QStringLiteral("save"), QStringLiteral("-u"), user, QStringLiteral("-m"), folder}, message);
}

bool TestDovecot::saveMany(const QString &folder, const QList<QByteArray> &messages, const QString &user)
{
    // doveadm save takes one message; an mbox stream through "import" would need a source
    // folder. A Maildir's new/ takes many at once as a delivery would.
    const QString maildir = this->maildir(user, folder);
    QDir().mkpath(maildir + QStringLiteral("/tmp"));
    QDir().mkpath(maildir + QStringLiteral("/new"));
    QDir().mkpath(maildir + QStringLiteral("/cur"));
    const uint owner = ::getuid() == 0 ? 65534 : ::getuid();
    // The empty entry makes the chown apply to the Maildir itself; failures are ignored.
    for (const QString &sub : {QStringLiteral("tmp"), QStringLiteral("new"), QStringLiteral("cur"), QString()})
        (void)::chown(QFile::encodeName(maildir + QLatin1Char('/') + sub).constData(), owner, owner);
    // Unique across calls within one second, as a delivery agent's names are.
    static int serial = 0;
    const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // Names look like "<seconds>.M3P<pid>.test".
        const QString name = stamp + QStringLiteral(".M%1P%2.test").arg(++serial).arg(::getpid());
        const QString temporary = writeTestFile(maildir + QStringLiteral("/tmp/") + name, messages[i]);
        (void)::chown(QFile::encodeName(temporary).constData(), owner, owner);
        // Written into tmp and then renamed into new, so the server only ever sees a complete
        // file; a failed rename returns false and leaves the messages already moved in place.
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(maildir + QStringLiteral("/new/") + name).constData()) != 0)
            return false;
    }
    return true;
}

bool TestDovecot::createFolder(const QString &folder, const QString &user)
{
    return doveadm({QStringLiteral("mailbox"), QStringLiteral("create"), QStringLiteral("-u"), user, folder});
}

QString TestDovecot::flags(const QString &folder, quint32 uid, const QString &user)
{
    QByteArray output;
    if (!doveadm({QStringLiteral("-f"), QStringLiteral("flow"), QStringLiteral("fetch"), QStringLiteral("-u"), user,
                  QStringLiteral("flags"), QStringLiteral("mailbox"), folder, QStringLiteral("uid"), QString::number(uid)},
                 {}, &output))
        return {};
    // The text after the first "flags=", trimmed; empty when doveadm fails.
    return QString::fromUtf8(output).section(QStringLiteral("flags="), 1).trimmed();
}

bool TestDovecot::setSeen(const QString &folder, quint32 uid, const QString &user)
{
    return doveadm({QStringLiteral("flags"), QStringLiteral("add"), QStringLiteral("-u"), user, QStringLiteral("\\Seen"),
                    QStringLiteral("mailbox"), folder, QStringLiteral("uid"), QString::number(uid)});
}

bool TestDovecot::expunge(const QString &folder, quint32 uid)
{
    // Always acts on the account "ann", whatever the folder.
    return doveadm({QStringLiteral("expunge"), QStringLiteral("-u"), QStringLiteral("ann"), QStringLiteral("mailbox"), folder,
                    QStringLiteral("uid"), QString::number(uid)});
}

quint32 TestDovecot::uidValidity(const QString &folder)
{
    QByteArray output;
    doveadm({QStringLiteral("-f"), QStringLiteral("flow"), QStringLiteral("mailbox"), QStringLiteral("status"), QStringLiteral("-u"),
             QStringLiteral("ann"), QStringLiteral("uidvalidity"), folder},
            {}, &output);
    // 0 when doveadm fails or prints no uidvalidity=, since toUInt of an empty string gives 0.
    return QString::fromUtf8(output).section(QStringLiteral("uidvalidity="), 1).trimmed().toUInt();
}

bool TestDovecot::renewUidValidity(const QString &folder)
{
    // Dovecot's own list of UIDs removed: the folder's messages are read anew under another
    // UIDVALIDITY, as after a restore.
    const quint32 before = uidValidity(folder);
    const QString maildir = this->maildir(QStringLiteral("ann"), folder);
    // A new UIDVALIDITY is a time in seconds, so waiting a second keeps it from matching the old
    // one.
    QThread::sleep(1); // UIDVALIDITY is a time in seconds
    // Removing the dovecot* files drops Dovecot's index and UID list for the folder, so the next
    // status builds them anew.
    for (const QString &name : QDir(maildir).entryList({QStringLiteral("dovecot*")}, QDir::Files))
        QFile::remove(maildir + QLatin1Char('/') + name);
    // True only when the value changed.
    return uidValidity(folder) != before;
}

QByteArray imapTestMessage(const QByteArray &subject, const QByteArray &body)
{
    // Lines are separated by "\n" and a blank line ends the header; the Message-ID comes from
    // qHash of the subject, so equal subjects give equal IDs within one run.
    return "From: Ann Lee <ann@example.org>\nTo: bob@example.org\nSubject: " + subject
           + "\nDate: Mon, 14 Dec 2026 10:00:00 +0000\nMessage-ID: <" + QByteArray::number(qHash(subject)) + "@example.org>\n\n" + body;
}

} // namespace mailwick::test
