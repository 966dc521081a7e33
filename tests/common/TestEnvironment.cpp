/*
 * Gives each test program private XDG folders under one temporary folder, and adds file, lock,
 * socket and exit-status helpers. useTemporaryFolders must run first: it creates the folder, sets
 * the environment, and leaves the pointer that temporaryRoot and clearSettingsAndData depend on.
 * The skip counter is raised by the skip macros and turned into the program's exit status at the
 * end.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace mailwick::test {

namespace {
QTemporaryDir *root = nullptr;
}

void useTemporaryFolders()
{
    // A second call keeps the first folder, so the variables never change during a run.
    if (root)
        return;
    root = new QTemporaryDir; // lives until the program ends
    const QString path = root->path();
    for (const char *sub : {"home", "config", "cache", "data", "runtime"})
        QDir(path).mkpath(QLatin1String(sub));
    // The locks and the hand-over socket live in the runtime folder: each test program has its own.
    QFile::setPermissions(path + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path + QStringLiteral("/runtime")));
    qputenv("MAILWICK_HOME", QFile::encodeName(path + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(path + QStringLiteral("/cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path + QStringLiteral("/data")));
}

QString temporaryRoot()
{
    return root ? root->path() : QString();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QString writeTestFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void clearSettingsAndData()
{
    // Without them the folders below would be the file system's own /config and /home.
    if (!root)
        qFatal("clearSettingsAndData() needs useTemporaryFolders() first");
    // Only config and home are emptied and made again; cache, data and runtime are kept.
    QDir(temporaryRoot() + QStringLiteral("/config")).removeRecursively();
    QDir(temporaryRoot() + QStringLiteral("/home")).removeRecursively();
    QDir(temporaryRoot()).mkpath(QStringLiteral("config"));
    QDir(temporaryRoot()).mkpath(QStringLiteral("home"));
}

bool holdFileLock(QProcess &holder, const QString &path)
{
    // The path goes in as $0. The shell opens it for append on descriptor 9, which creates it
    // without touching its content, then takes the lock. It then execs sleep, so the same process
    // keeps the descriptor and the lock until it is killed or 60 seconds pass.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\" && flock -x 9 && exec sleep 60"), path});
    if (!holder.waitForStarted())
        return false;
    // A separate non-blocking flock exits non-zero while another process holds the lock; this
    // polls for up to 5 seconds.
    return QTest::qWaitFor(
        [&] { return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")}) != 0; },
        5000);
}

bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The current flags are read first so that only the immutable bit changes.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

int &skippedCount()
{
    static int count = 0;
    return count;
}

int exitStatus(int failures)
{
    // Examples: 0 failures and 2 skips give 77; 3 failures give 3 whatever was skipped; 0 and 0
    // give 0.
    return failures == 0 && skippedCount() > 0 ? kSkippedStatus : failures;
}

bool testHooksBuiltIn()
{
#ifdef MAILWICK_TEST_HOOKS
    return true;
#else
    return false;
#endif
}

} // namespace mailwick::test

namespace mailwick::test {

qint64 socketListenerPid(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The name needs room for its terminating zero, so a path exactly as long as sun_path is
    // refused.
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    // The copy includes the zero that ends the QByteArray's data.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED reports the listener's credentials. A failed connect, for example when nobody
    // listens, yields 0.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(fd);
    return connected ? qint64(peer.pid) : 0;
}

} // namespace mailwick::test
