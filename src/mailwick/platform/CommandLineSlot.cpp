#include "CommandLineSlot.h"

#include "FileLock.h"
#include "FolderWatch.h"
#include "PreviousInstance.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

namespace mailwick {

namespace {

constexpr int kDefaultWaitMs = 3000;
// A wait for a change is cut into slices this long, so a change the watch cannot see (a
// folder on a network file system) is still found in time.
constexpr int kWaitSliceMs = 100;
constexpr char kTokenPrefix[] = "mailwick-handover-";
constexpr char kSlotName[] = "mailwick-commandline";
// A whole command line is far below this; a larger file is read only this far.
constexpr qint64 kMaxSlotBytes = 64 << 20;

QString lockFolder()
{
    const QString folder = QFileInfo(instanceLockPath()).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

QString tokenPath(uint32_t token)
{
    return lockFolder() + QLatin1Char('/') + QLatin1String(kTokenPrefix) + QString::number(token)
        + QStringLiteral(".lock");
}

// An exclusive lock beside the instance lock, held for one read-modify-write of the slot.
class SlotLock : public FileLock {
public:
    SlotLock() : FileLock(lockFolder() + QStringLiteral("/mailwick-commandline.lock")) {}
};

struct SlotContent {
    QString text;    // "error" when empty
    uint32_t writer; // 0 when none is recorded
    bool empty() const { return text == kEmptyCommandLine; }
};

// The slot's file holds the writer's token on the first line and the text after it, in UTF-8.
SlotContent readSlot()
{
    QFile file(commandLineSlotPath());
    if (!file.open(QIODevice::ReadOnly))
        return {kEmptyCommandLine, 0};
    const QByteArray bytes = file.read(std::min(file.size(), kMaxSlotBytes));
    const qsizetype lineEnd = bytes.indexOf('\n');
    // Without a token line the text was left by hand: no writer waits for it.
    bool ok = false;
    const uint32_t writer = lineEnd < 0 ? 0 : bytes.first(lineEnd).toUInt(&ok);
    const QString text = QString::fromUtf8(lineEnd < 0 ? bytes : bytes.sliced(lineEnd + 1));
    // An empty text reads as missing, as an empty setting does.
    return {text.isEmpty() ? kEmptyCommandLine : text, ok ? writer : 0};
}

// Written whole beside and renamed over, so a reader never sees half a text. Callers hold the
// slot lock. False when the text did not reach the slot.
bool writeSlot(const QString &text, uint32_t writer)
{
    const QString path = commandLineSlotPath();
    QFile file(path + QStringLiteral(".new"));
    const QByteArray bytes = (writer ? QByteArray::number(writer) : QByteArray()) + '\n' + text.toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush()
        && ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

void clearSlot()
{
    writeSlot(QString(), 0);
}

// The FIFO through which a receiver tells the waiting writer that it has taken the text.
QString takenPath(uint32_t token)
{
    return tokenPath(token) + QStringLiteral(".taken");
}

void signalTaken(uint32_t token)
{
    // Fails (ENXIO) when the writer no longer waits: then nobody needs the signal.
    const int fd = ::open(QFile::encodeName(takenPath(token)).constData(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    const char taken = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &taken, 1);
    ::close(fd);
}

// True while the writer with that token still holds its token file, that is, still waits.
bool writerWaits(uint32_t token)
{
    if (token == 0)
        return false;
    const QByteArray path = QFile::encodeName(tokenPath(token));
    // Read-only: closing it must not look like the end of its writer to a watching sender.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held) { // left by a writer that was killed
        ::unlink(path.constData());
        ::unlink(QFile::encodeName(takenPath(token)).constData());
    }
    ::close(fd);
    return held;
}

} // namespace

int removeAbandonedHandOverFiles()
{
    // A writer waits a few seconds at most; a minute also keeps clear of one that has just
    // created its token file and not locked it yet.
    constexpr qint64 kAbandonedAfterSeconds = 60;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDir folder(lockFolder());
    int removed = 0;
    const QFileInfoList files = folder.entryInfoList({QLatin1String(kTokenPrefix) + QLatin1Char('*')},
                                                     QDir::Files | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        if (file.lastModified().secsTo(now) < kAbandonedAfterSeconds)
            continue;
        const QString path = file.absoluteFilePath();
        const QByteArray name = QFile::encodeName(path);
        bool abandoned = false;
        if (path.endsWith(QStringLiteral(".lock"))) {
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                ::close(fd);
            }
        } else if (path.endsWith(QStringLiteral(".lock.taken"))) {
            abandoned = !QFileInfo::exists(path.chopped(int(qstrlen(".taken"))));
        }
        if (abandoned && ::unlink(name.constData()) == 0)
            ++removed;
    }
    return removed;
}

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
        // Opened for reading without waiting for a writer; a receiver's byte wakes the wait.
        const QByteArray taken = QFile::encodeName(takenPath(token));
        const int takenFd = ::mkfifo(taken.constData(), 0600) == 0
            ? ::open(taken.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        m_token = token;
        m_tokenFd = fd;
        m_takenFd = takenFd;
        m_tokenPath = path;
        return true;
    }
    return false;
}

void CommandLineWriter::releaseToken()
{
    if (m_tokenFd < 0)
        return;
    ::unlink(QFile::encodeName(m_tokenPath + QStringLiteral(".taken")).constData());
    ::unlink(QFile::encodeName(m_tokenPath).constData());
    if (m_takenFd >= 0)
        ::close(m_takenFd);
    ::close(m_tokenFd);
    m_tokenFd = -1;
    m_takenFd = -1;
}

bool CommandLineWriter::put(const QString &text, int timeoutMs)
{
    if (!holdToken())
        return false;
    QElapsedTimer clock;
    clock.start();
    // Set up only when the slot is taken (closing a watch costs a kernel grace period); the
    // slot is looked at once more after that, so no change is missed.
    std::optional<FolderWatch> watch;
    for (;;) {
        {
            SlotLock lock;
            const SlotContent slot = readSlot();
            if (slot.empty() || !writerWaits(slot.writer)) {
                // A text that could not be written must not be announced: the caller then
                // shows the request itself.
                if (writeSlot(text, m_token))
                    return true;
                m_token = 0;
                releaseToken();
                return false;
            }
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            m_token = 0;
            releaseToken();
            return false;
        }
        if (!watch) {
            // A change of the slot, or the end of the writer that holds it (its token file
            // closed by the kernel, or removed).
            watch.emplace();
            watch->watch(lockFolder(), kSlotName, FolderWatch::Name::Exact);
            watch->watch(lockFolder(), kTokenPrefix, FolderWatch::Name::Prefix);
            continue;
        }
        watch->wait(int(std::min<qint64>(left, kWaitSliceMs)));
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
        // The receiver's signal ends the wait; without the FIFO the slot is looked at often.
        const int sliceMs = int(std::clamp<qint64>(timeoutMs - clock.elapsed(), 1, kWaitSliceMs));
        if (m_takenFd >= 0) {
            pollfd taken{m_takenFd, POLLIN, 0};
            if (::poll(&taken, 1, sliceMs) > 0) {
                char drained[16];
                bool signalled = false;
                while (::read(m_takenFd, drained, sizeof drained) > 0)
                    signalled = true;
                // A writer that came and went without a word leaves the FIFO readable for good.
                if (!signalled)
                    QThread::msleep(std::min(sliceMs, 5));
            }
        } else {
            QThread::msleep(std::min(sliceMs, 5));
        }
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
    signalTaken(token);
    return slot.text;
}

QString commandLineSlotPath()
{
    return lockFolder() + QLatin1Char('/') + QLatin1String(kSlotName);
}

QString readCommandLine()
{
    SlotLock lock;
    return readSlot().text;
}

QString takeCommandLine()
{
    SlotLock lock;
    const SlotContent slot = readSlot();
    if (!slot.empty()) {
        clearSlot();
        if (slot.writer)
            signalTaken(slot.writer);
    }
    return slot.text;
}

} // namespace mailwick
