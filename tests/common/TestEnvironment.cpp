#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace mailwick::test {

namespace {
QTemporaryDir *root = nullptr;
}

void useTemporaryFolders()
{
    if (root)
        return;
    root = new QTemporaryDir; // lives until the program ends
    const QString path = root->path();
    for (const char *sub : {"home", "config", "cache", "data", "runtime"})
        QDir(path).mkpath(QLatin1String(sub));
    // The instance lock lives in the runtime folder: each test program has its own.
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
    QDir(temporaryRoot() + QStringLiteral("/config")).removeRecursively();
    QDir(temporaryRoot() + QStringLiteral("/home")).removeRecursively();
    QDir(temporaryRoot()).mkpath(QStringLiteral("config"));
    QDir(temporaryRoot()).mkpath(QStringLiteral("home"));
}

bool holdFileLock(QProcess &holder, const QString &path)
{
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\" && flock -x 9 && exec sleep 60"), path});
    if (!holder.waitForStarted())
        return false;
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
