#include "CommandLineSlot.h"

#include "PreviousInstance.h"
#include "settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mailwick {

namespace {

constexpr int kPollMs = 5;
constexpr int kDefaultWaitMs = 3000;

QString lockFolder()
{
    const QString folder = QFileInfo(instanceLockPath()).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

QString tokenPath(uint32_t token)
{
    return lockFolder() + QStringLiteral("/mailwick-handover-%1.lock").arg(token);
}

// An exclusive flock on a file beside the instance lock, held for one read-modify-write.
class SlotLock {
public:
    SlotLock()
    {
        const QString path = lockFolder() + QStringLiteral("/mailwick-commandline.lock");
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

struct SlotContent {
    QString text;    // "error" when empty
    uint32_t writer; // 0 when none is recorded
    bool empty() const { return text == kSettingError; }
};

SlotContent readSlot()
{
    bool ok = false;
    const uint32_t writer = readSetting(setting::CommandLineWriter).toUInt(&ok);
    return {readSetting(setting::CommandLine), ok ? writer : 0};
}

void writeSlot(const QString &text, uint32_t writer)
{
    // The writer first: a text is never seen beside a writer that is not its own.
    writeSetting(setting::CommandLineWriter, QString::number(writer));
    writeSetting(setting::CommandLine, text);
}

void clearSlot()
{
    writeSetting(setting::CommandLine, QString());
    writeSetting(setting::CommandLineWriter, QString());
}

// True while the writer with that token still holds its token file, that is, still waits.
bool writerWaits(uint32_t token)
{
    if (token == 0)
        return false;
    const QByteArray path = QFile::encodeName(tokenPath(token));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held)
        ::unlink(path.constData()); // left by a writer that was killed
    ::close(fd);
    return held;
}

} // namespace

CommandLineWriter::~CommandLineWriter()
{
    releaseToken();
}

bool CommandLineWriter::holdToken()
{
    if (m_tokenFd >= 0)
        return true;
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint32_t token = 0;
        while (token == 0)
            token = QRandomGenerator::system()->generate();
        const QString path = tokenPath(token);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::flock(fd, LOCK_EX) != 0) {
            ::unlink(QFile::encodeName(path).constData());
            ::close(fd);
            return false;
        }
        m_token = token;
        m_tokenFd = fd;
        m_tokenPath = path;
        return true;
    }
    return false;
}

void CommandLineWriter::releaseToken()
{
    if (m_tokenFd < 0)
        return;
    ::unlink(QFile::encodeName(m_tokenPath).constData());
    ::close(m_tokenFd);
    m_tokenFd = -1;
}

bool CommandLineWriter::put(const QString &text, int timeoutMs)
{
    if (!holdToken())
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            SlotLock lock;
            const SlotContent slot = readSlot();
            if (slot.empty() || !writerWaits(slot.writer)) {
                writeSlot(text, m_token);
                return true;
            }
        }
        if (clock.elapsed() >= timeoutMs) {
            m_token = 0;
            releaseToken();
            return false;
        }
        QThread::msleep(kPollMs);
    }
}

bool CommandLineWriter::waitUntilTaken(int timeoutMs)
{
    if (m_token == 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            SlotLock lock;
            const SlotContent slot = readSlot();
            if (slot.empty() || slot.writer != m_token)
                return true;
            if (clock.elapsed() >= timeoutMs) {
                clearSlot();
                return false;
            }
        }
        QThread::msleep(kPollMs);
    }
}

int handOverWaitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("MAILWICK_HANDOVER_WAIT_MS", &ok);
    return ok && ms >= 0 ? ms : kDefaultWaitMs;
}

std::optional<QString> takeCommandLineFor(uint32_t token)
{
    SlotLock lock;
    const SlotContent slot = readSlot();
    if (token == 0 || slot.empty() || slot.writer != token)
        return std::nullopt;
    clearSlot();
    return slot.text;
}

QString takeCommandLine()
{
    SlotLock lock;
    const SlotContent slot = readSlot();
    if (!slot.empty())
        clearSlot();
    return slot.text;
}

} // namespace mailwick
