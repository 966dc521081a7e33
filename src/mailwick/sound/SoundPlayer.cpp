#include "SoundPlayer.h"

#include "Resources.h"
#include "platform/AlsaReports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

namespace {

const char kBuiltInResource[] = ":/sounds/AOL.wav";

bool sameBytes(const QByteArray &name, const QByteArray &sound)
{
    // A link is not read through: it is replaced below like any stranger in the chime's place.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    QFile file;
    const bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == sound.size()
                      && file.open(fd, QIODevice::ReadOnly) && file.readAll() == sound;
    file.close();
    ::close(fd);
    return same;
}

// Writes the built-in chime to the cache folder unless the same bytes are there already. The
// file is written beside its name and renamed over it: another process never sees half a
// file, and a link in its place is replaced, never written through.
bool writeBuiltInSound(const QString &path)
{
    initMailwickResources();
    QFile resource(QString::fromLatin1(kBuiltInResource));
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray sound = resource.readAll();
    const QByteArray name = QFile::encodeName(path);
    if (sameBytes(name, sound))
        return true;

    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    QByteArray temporary = QFile::encodeName(folder) + "/.chime-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < sound.size()) {
        const ssize_t n = ::write(fd, sound.constData() + done, size_t(sound.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool written = done == sound.size() && ::fchmod(fd, 0644) == 0;
    if (::close(fd) != 0 || !written || ::rename(temporary.constData(), name.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

struct Request {
    bool builtIn = false;
    QString path;
};

// One sound context per process, driven by one thread. Requests that arrive while the thread
// is busy replace each other: only the latest sound matters. The player is never destroyed:
// at exit its thread may still be inside the sound library, waiting on a server.
class Player {
public:
    static Player &instance()
    {
        static Player *player = new Player;
        return *player;
    }

    void post(Request request)
    {
        const std::lock_guard<std::mutex> guard(lock_);
        pending_ = std::move(request);
        changed_.notify_all();
    }

    bool waitUntilQuiet(int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] {
            return !pending_ && !busy_ && playingId_ == 0;
        });
    }

private:
    Player() { std::thread([this] { run(); }).detach(); }

    void run()
    {
        for (;;) {
            Request request;
            {
                std::unique_lock<std::mutex> guard(lock_);
                changed_.wait(guard, [this] { return pending_.has_value(); });
                request = std::move(*pending_);
                pending_.reset();
                busy_ = true;
            }
            QString path = request.path;
            if (request.builtIn) {
                const QFileInfo written(builtInSoundPath());
                if (!builtInWritten_ || !written.isFile() || written.isSymLink())
                    builtInWritten_ = writeBuiltInSound(builtInSoundPath());
                path = builtInWritten_ ? builtInSoundPath() : QString();
            }
            play(path);
            const std::lock_guard<std::mutex> guard(lock_);
            busy_ = false;
            changed_.notify_all();
        }
    }

    void play(const QString &path)
    {
        // The sound that still plays is cut off, whether or not the new one can play.
        if (context_ && lastId_ != 0)
            ca_context_cancel(context_, lastId_);
        if (path.isEmpty())
            return;
        const QByteArray fileName = QFile::encodeName(path);
        const bool hadContext = context_ != nullptr;
        if (start(fileName) == CA_SUCCESS)
            return;
        // A context that worked before may have lost its server (restarted by the desktop):
        // start over with a fresh one. A new context that fails means no sound here, for
        // now; the next sound tries again.
        dropContext();
        if (hadContext && start(fileName) == CA_SUCCESS)
            return;
        dropContext();
    }

    int start(const QByteArray &fileName)
    {
        if (!context_) {
            if (ca_context_create(&context_) != CA_SUCCESS) {
                context_ = nullptr;
                return CA_ERROR_NODRIVER;
            }
            // Opened now, so that a back-end on ALSA has loaded it before it is asked to play.
            ca_context_open(context_);
            quietAlsaReports();
            ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Mailwick",
                                    CA_PROP_APPLICATION_ID, "org.mailwick.Mailwick", nullptr);
        }
        ca_proplist *properties = nullptr;
        if (ca_proplist_create(&properties) != CA_SUCCESS)
            return CA_ERROR_OOM;
        ca_proplist_sets(properties, CA_PROP_MEDIA_FILENAME, fileName.constData());
        ca_proplist_sets(properties, CA_PROP_MEDIA_ROLE, "event");
        ca_proplist_sets(properties, CA_PROP_EVENT_DESCRIPTION, "New mail");
        // Each sound is its own file: keep it out of the server's sample cache, so that it
        // is streamed (and can be cut off) and a changed file is never played stale.
        ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "never");

        const std::uint32_t id = ++lastId_ == 0 ? ++lastId_ : lastId_;
        {
            // Set before starting: the library may call back before play returns.
            const std::lock_guard<std::mutex> guard(lock_);
            playingId_ = id;
        }
        const int result = ca_context_play_full(context_, id, properties, &Player::finished, this);
        ca_proplist_destroy(properties);
        if (result != CA_SUCCESS) {
            const std::lock_guard<std::mutex> guard(lock_);
            if (playingId_ == id)
                playingId_ = 0;
        }
        return result;
    }

    void dropContext()
    {
        if (context_)
            ca_context_destroy(context_);
        context_ = nullptr;
        const std::lock_guard<std::mutex> guard(lock_);
        playingId_ = 0;
    }

    // Runs on the sound library's own thread: only note the end, never call back into it.
    static void finished(ca_context *, std::uint32_t id, int, void *userData)
    {
        auto *player = static_cast<Player *>(userData);
        const std::lock_guard<std::mutex> guard(player->lock_);
        if (player->playingId_ == id) {
            player->playingId_ = 0;
            player->changed_.notify_all();
        }
    }

    // Shared with callers and the library's callback, under lock_.
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<Request> pending_;
    bool busy_ = false; // a request is being started
    std::uint32_t playingId_ = 0; // the sound that plays now, 0 for none

    // The player thread's own.
    ca_context *context_ = nullptr;
    std::uint32_t lastId_ = 0;
    bool builtInWritten_ = false;
};

} // namespace

QString builtInSoundPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/mailwick/AOL.wav");
}

void playWaveFile(const QString &path)
{
    Player::instance().post({false, path});
}

void playBuiltInSound()
{
    Player::instance().post({true, {}});
}

void playSound(const SoundChoice &choice)
{
    switch (choice.kind) {
    case SoundChoice::Kind::Silence:
        return;
    case SoundChoice::Kind::WaveFile:
        playWaveFile(choice.path);
        return;
    case SoundChoice::Kind::BuiltIn:
        playBuiltInSound();
        return;
    }
}

bool waitForSoundToEnd(int timeoutMs)
{
    return Player::instance().waitUntilQuiet(timeoutMs);
}

} // namespace mailwick
