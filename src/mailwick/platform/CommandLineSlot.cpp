#include "CommandLineSlot.h"

#include "PreviousInstance.h"
#include "settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mailwick {

namespace {

constexpr int kPollMs = 5;

// An exclusive flock on a file beside the instance lock, held for one read-modify-write.
class SlotLock {
public:
    SlotLock()
    {
        const QString path = QFileInfo(instanceLockPath()).absolutePath()
                             + QStringLiteral("/mailwick-commandline.lock");
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~SlotLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // also releases the lock
    }
    SlotLock(const SlotLock &) = delete;
    SlotLock &operator=(const SlotLock &) = delete;

private:
    int m_fd = -1;
};

bool slotIsEmpty(const QString &value)
{
    return value == kSettingError;
}

} // namespace

bool putCommandLine(const QString &text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            SlotLock lock;
            if (slotIsEmpty(readSetting(setting::CommandLine)))
                return writeSetting(setting::CommandLine, text) == kSettingSuccess;
        }
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(kPollMs);
    }
}

QString takeCommandLine()
{
    SlotLock lock;
    const QString value = readSetting(setting::CommandLine);
    if (!slotIsEmpty(value))
        writeSetting(setting::CommandLine, QString());
    return value;
}

bool waitUntilTaken(const QString &text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            SlotLock lock;
            const QString value = readSetting(setting::CommandLine);
            if (value != text)
                return true;
            if (clock.elapsed() >= timeoutMs) {
                writeSetting(setting::CommandLine, QString());
                return false;
            }
        }
        QThread::msleep(kPollMs);
    }
}

} // namespace mailwick
