// The choice of the notification sound, and what really comes out of the speakers: a
// private PulseAudio server with a null sink, whose monitor is recorded while the playback
// code plays.
#include "Resources.h"
#include "TestEnvironment.h"
#include "records/Folders.h"
#include "settings/Settings.h"
#include "sound/SoundChoice.h"
#include "sound/SoundPlayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <memory>

using namespace mailwick;

namespace {

constexpr int kRecordRate = 44100;
constexpr double kAudible = 0.015; // of full scale: above the 8-bit steps of a quiet tail

struct Wave {
    int rate = 0;
    int bits = 0;
    int channels = 0;
    int format = 0;
    QVector<float> samples; // -1 to 1
    double seconds() const { return rate ? double(samples.size()) / rate : 0; }
};

Wave parseWave(const QByteArray &bytes)
{
    Wave wave;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return wave;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char *body = bytes.constData() + at + 8;
        if (at + 8 + size > bytes.size())
            break;
        if (id == "fmt " && size >= 16) {
            wave.format = qFromLittleEndian<quint16>(body);
            wave.channels = qFromLittleEndian<quint16>(body + 2);
            wave.rate = int(qFromLittleEndian<quint32>(body + 4));
            wave.bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data" && wave.bits == 8) {
            for (qsizetype i = 0; i < size; ++i)
                wave.samples.append((quint8(body[i]) - 128) / 128.0f);
        }
        at += 8 + size + (size & 1);
    }
    return wave;
}

// An 8-bit mono wave at 11,000 samples per second, like the built-in one.
QByteArray toneWave(double frequency, double seconds)
{
    const int rate = 11000;
    const int count = int(seconds * rate);
    QByteArray data(count, '\x80');
    for (int i = 0; i < count; ++i) {
        const double fade = std::min({1.0, i / 55.0, (count - 1 - i) / 55.0}); // 5 ms ends
        data[i] = char(128 + std::lround(60 * fade * std::sin(2 * M_PI * frequency * i / rate)));
    }
    QByteArray wave("RIFF");
    auto put32 = [&](quint32 v) { wave.append(reinterpret_cast<const char *>(&v), 4); };
    auto put16 = [&](quint16 v) { wave.append(reinterpret_cast<const char *>(&v), 2); };
    put32(36 + count);
    wave += "WAVEfmt ";
    put32(16), put16(1), put16(1), put32(rate), put32(rate), put16(1), put16(8);
    wave += "data";
    put32(count);
    return wave + data;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray builtInWave()
{
    initMailwickResources();
    return fileBytes(QStringLiteral(":/sounds/AOL.wav"));
}

// First and last sample above the audible level, in seconds; {-1, -1} for silence.
std::pair<double, double> audibleSpan(const QVector<float> &samples, int rate)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > kAudible) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return {-1, -1};
    return {double(first) / rate, double(last + 1) / rate};
}

// Amplitude of one frequency in a stretch of the recording (Goertzel).
double toneLevel(const QVector<float> &samples, qsizetype from, qsizetype count, double frequency)
{
    const double k = 2 * std::cos(2 * M_PI * frequency / kRecordRate);
    double s1 = 0, s2 = 0;
    for (qsizetype i = from; i < from + count && i < samples.size(); ++i) {
        const double s0 = samples[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / count;
}

// parec on the null sink's monitor, mono 16-bit at 44.1 kHz. It runs for the whole test
// program: an idle null sink takes up to two seconds to notice a new recorder.
class Recorder {
public:
    bool start()
    {
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), QStringLiteral("nullsink.monitor"), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                      QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
        return parec_.waitForStarted(5000) && recordUntil([this] { return !samples_.isEmpty(); }, 10000);
    }

    void stop()
    {
        parec_.kill();
        parec_.waitForFinished(5000);
    }

    // Starts a fresh recording with a quarter second of silence, so that a cut start would
    // show.
    bool restart()
    {
        take();
        samples_.clear();
        return recordUntil([this] { return samples_.size() >= kRecordRate / 4; }, 5000);
    }

    // Records until the sound has ended: every sound asked for has finished and 0.4 s of
    // silence followed the last audible sample; at least minSeconds in all.
    QVector<float> finish(double minSeconds = 0)
    {
        const qsizetype startedAt = samples_.size();
        recordUntil([&] {
            const qsizetype tail = kRecordRate * 4 / 10;
            const bool longEnough = samples_.size() - startedAt >= minSeconds * kRecordRate;
            if (!longEnough || !waitForSoundToEnd(0) || samples_.size() < tail)
                return false;
            for (qsizetype i = samples_.size() - tail; i < samples_.size(); ++i)
                if (std::abs(samples_[i]) > kAudible)
                    return false;
            return true;
        }, 10000);
        return samples_;
    }

    template<typename Condition>
    bool recordUntil(Condition done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            take();
            if (done())
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    const QVector<float> &samples() const { return samples_; }

private:
    void take()
    {
        pending_ += parec_.readAllStandardOutput();
        const qsizetype whole = pending_.size() / 2 * 2;
        for (qsizetype i = 0; i < whole; i += 2)
            samples_.append(qFromLittleEndian<qint16>(pending_.constData() + i) / 32768.0f);
        pending_.remove(0, whole);
    }

    QProcess parec_;
    QByteArray pending_;
    QVector<float> samples_;
};

// The sounds a dialog asks for, in the order its skin lookup gives them (tests/notify/tst_skins
// holds the lookup to that order): the automatic skin "Ana", the request's skin "work", the
// default.
QStringList skinSoundCandidates()
{
    const QString skins = skinsFolder();
    return {skins + QStringLiteral("Ana/sound.wav"), skins + QStringLiteral("work/sound.wav"),
            skins + QStringLiteral("sound.wav")};
}

} // namespace

class SoundTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
            return; // the recording tests skip; the choice is still tested

        // A server of our own in a private runtime folder: nothing of the desktop's is used.
        // Without rewinds the sink mixes a new stream in after what it has already rendered,
        // instead of rewriting that: its monitor then records the start of a sound too.
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(runtime_.path()) + "/pulse/native");
        server_ = std::make_unique<QProcess>();
        server_->start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--load=module-native-protocol-unix"),
                        QStringLiteral("--load=module-null-sink sink_name=nullsink norewinds=1")});
        QVERIFY(server_->waitForStarted(5000));
        QElapsedTimer clock;
        clock.start();
        bool ready = false;
        while (!ready && clock.elapsed() < 10000) {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                  QStringLiteral("sinks")});
            pactl.waitForFinished(5000);
            ready = pactl.readAllStandardOutput().contains("nullsink");
            if (!ready)
                QTest::qWait(50);
        }
        QVERIFY2(ready, server_->readAllStandardError().constData());
        recorder_ = std::make_unique<Recorder>();
        QVERIFY(recorder_->start());
    }

    void cleanupTestCase()
    {
        if (recorder_)
            recorder_->stop();
        if (server_) {
            server_->kill();
            server_->waitForFinished(5000);
        }
    }

    void builtInChimeFormat()
    {
        const QByteArray bytes = builtInWave();
        const Wave wave = parseWave(bytes);
        QCOMPARE(wave.format, 1); // PCM
        QCOMPARE(wave.channels, 1);
        QCOMPARE(wave.bits, 8);
        QCOMPARE(wave.rate, 11000);
        QVERIFY(wave.seconds() > 0.3 && wave.seconds() < 1.0);
    }

    void choice_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("existing"); // which of auto, custom, root hold a sound.wav
        QTest::addColumn<QString>("expected");     // silence, builtin, auto, custom or root
        const QStringList all{"auto", "custom", "root"};
        QTest::addRow("0") << "0" << all << "silence";
        QTest::addRow("missing") << "" << all << "silence";
        QTest::addRow("error") << "error" << all << "silence";
        QTest::addRow("not a number") << "loud" << all << "silence";
        QTest::addRow("negative") << "-1" << all << "silence";
        QTest::addRow("below one") << "0.9" << all << "silence";
        QTest::addRow("fraction above one") << "1.5" << QStringList() << "builtin";
        QTest::addRow("no skins at all") << "1" << QStringList() << "builtin";
        QTest::addRow("every skin has one") << "2" << all << "auto";
        QTest::addRow("auto and custom") << "1" << QStringList{"auto", "custom"} << "auto";
        QTest::addRow("custom and root") << "1" << QStringList{"custom", "root"} << "custom";
        QTest::addRow("root only") << "1" << QStringList{"root"} << "root";
        QTest::addRow("a folder named sound.wav") << "1" << QStringList{"folder"} << "builtin";
    }

    void choice()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        const QString skins = test::temporaryRoot() + QStringLiteral("/choice/skins/");
        QDir(skins).removeRecursively();
        const QMap<QString, QString> paths{{"auto", skins + "Ana/sound.wav"},
                                           {"custom", skins + "work/sound.wav"},
                                           {"root", skins + "sound.wav"}};
        for (const QString &which : existing) {
            if (which == QLatin1String("folder"))
                QDir().mkpath(paths["auto"]);
            else
                QVERIFY(!writeFile(paths[which], toneWave(440, 0.1)).isEmpty());
        }
        const SoundChoice choice =
            chooseSound(setting, {paths["auto"], paths["custom"], paths["root"]});
        if (expected == QLatin1String("silence"))
            QCOMPARE(choice, SoundChoice());
        else if (expected == QLatin1String("builtin"))
            QCOMPARE(choice, (SoundChoice{SoundChoice::Kind::BuiltIn, {}}));
        else
            QCOMPARE(choice, (SoundChoice{SoundChoice::Kind::WaveFile, paths[expected]}));
    }

    // From the setting to the speakers, the way a dialog plays: the whole chime comes out.
    void builtInChimePlaysWhole()
    {
        requireServer();
        QVERIFY(writeSetting(setting::SoundNotification, QStringLiteral("1")));
        QVERIFY(!QFileInfo::exists(skinsFolder()));
        Recorder &recorder = *recorder_;
        QVERIFY(recorder.restart());
        playSound(chooseSound(readSetting(setting::SoundNotification), skinSoundCandidates()));
        const QVector<float> recorded = recorder.finish();

        const Wave chime = parseWave(builtInWave());
        const auto [chimeStart, chimeEnd] = audibleSpan(chime.samples, chime.rate);
        const auto [start, end] = audibleSpan(recorded, kRecordRate);
        QVERIFY2(start > 0.2, "the recording holds no sound, or nothing before it");
        QVERIFY2(std::abs((end - start) - (chimeEnd - chimeStart)) < 0.01,
                 qPrintable(QStringLiteral("heard %1 s of a %2 s chime")
                                .arg(end - start).arg(chimeEnd - chimeStart)));
        QVERIFY(std::abs((end - start) - chime.seconds()) < 0.05);
        QCOMPARE(fileBytes(builtInSoundPath()), builtInWave());
    }

    void skinSoundPlays()
    {
        requireServer();
        QVERIFY(writeSetting(setting::SoundNotification, QStringLiteral("1")));
        const QString skins = skinsFolder();
        const QByteArray ownSound = toneWave(660, 0.5);
        QVERIFY(!writeFile(skins + "Ana/sound.wav", ownSound).isEmpty());
        QVERIFY(!writeFile(skins + "work/sound.wav", toneWave(440, 0.5)).isEmpty());
        QVERIFY(!writeFile(skins + "sound.wav", toneWave(440, 0.5)).isEmpty());
        Recorder &recorder = *recorder_;
        QVERIFY(recorder.restart());
        playSound(chooseSound(readSetting(setting::SoundNotification), skinSoundCandidates()));
        const QVector<float> recorded = recorder.finish();

        const Wave wave = parseWave(ownSound);
        const auto [waveStart, waveEnd] = audibleSpan(wave.samples, wave.rate);
        const auto [start, end] = audibleSpan(recorded, kRecordRate);
        QVERIFY(start > 0.2);
        QVERIFY2(std::abs((end - start) - (waveEnd - waveStart)) < 0.01,
                 qPrintable(QString::number(end - start)));
        const qsizetype middle = qsizetype((start + 0.1) * kRecordRate);
        QVERIFY(toneLevel(recorded, middle, kRecordRate / 10, 660) > 0.3);
        QVERIFY(toneLevel(recorded, middle, kRecordRate / 10, 440) < 0.05);
        QDir(skins).removeRecursively();
    }

    void nothingWhenSettingIsZero()
    {
        requireServer();
        QVERIFY(writeSetting(setting::SoundNotification, QStringLiteral("0")));
        Recorder &recorder = *recorder_;
        QVERIFY(recorder.restart());
        playSound(chooseSound(readSetting(setting::SoundNotification), {}));
        const QVector<float> recorded = recorder.finish(1.5);
        QVERIFY(recorded.size() > kRecordRate);
        QCOMPARE(audibleSpan(recorded, kRecordRate).first, -1.0);
    }

    // A second sound cuts off the first: the long tone stops where the chime starts, and the
    // chime then plays whole.
    void newSoundCutsOffOld()
    {
        requireServer();
        const QString longTone = writeFile(test::temporaryRoot() + "/long.wav", toneWave(440, 3.0));
        Recorder &recorder = *recorder_;
        QVERIFY(recorder.restart());
        const qsizetype before = recorder.samples().size();
        playWaveFile(longTone);
        QVERIFY(recorder.recordUntil([&] {
            const auto [start, end] = audibleSpan(recorder.samples().mid(before), kRecordRate);
            return start >= 0 && end - start > 0.5;
        }, 5000));
        playBuiltInSound();
        const QVector<float> recorded = recorder.finish();

        const qsizetype window = kRecordRate / 50;
        qsizetype chimeAt = -1;
        for (qsizetype at = 0; at + window <= recorded.size() && chimeAt < 0; at += window)
            if (toneLevel(recorded, at, window, 1318.5) > 0.1)
                chimeAt = at;
        QVERIFY2(chimeAt > 0, "the chime never played");
        const auto [start, end] = audibleSpan(recorded, kRecordRate);
        QVERIFY(double(chimeAt) / kRecordRate - start > 0.4); // the tone played first
        for (qsizetype at = chimeAt + window; at + window <= recorded.size(); at += window)
            QVERIFY2(toneLevel(recorded, at, window, 440) < 0.03,
                     qPrintable(QStringLiteral("the first sound still plays at %1 s")
                                    .arg(double(at) / kRecordRate)));
        const Wave chime = parseWave(builtInWave());
        const auto [chimeStart, chimeEnd] = audibleSpan(chime.samples, chime.rate);
        // The chime's start is known to a window.
        QVERIFY(std::abs((end - double(chimeAt) / kRecordRate) - (chimeEnd - chimeStart)) < 0.025);
        QVERIFY(end - start < 2.0);
    }

    // Without any sound server the sound is dropped: no output, and the process neither
    // hangs nor waits for it. With no server named, the sound library falls back to ALSA,
    // which on a machine without a sound card has its own lines to print.
    void silentWithoutServer_data()
    {
        QTest::addColumn<bool>("alsaOnly");
        QTest::addRow("a server named that is not there") << false;
        // As on a machine with neither PulseAudio nor a sound card: ALSA's default device
        // is not there.
        QTest::addRow("ALSA without a sound card") << true;
    }

    void silentWithoutServer()
    {
        QFETCH(bool, alsaOnly);
        QTemporaryDir noServer;
        QProcess driver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), noServer.path());
        environment.insert(QStringLiteral("PULSE_SERVER"), "unix:" + noServer.path() + "/none");
        if (alsaOnly) {
            const QString noDevices = test::writeTestFile(noServer.path() + QStringLiteral("/alsa.conf"), "");
            environment.insert(QStringLiteral("ALSA_CONFIG_PATH"), noDevices);
            environment.insert(QStringLiteral("CANBERRA_DRIVER"), QStringLiteral("alsa"));
        }
        driver.setProcessEnvironment(environment);
        driver.start(QStringLiteral(SOUND_DRIVER), {QStringLiteral("builtin")});
        QVERIFY(driver.waitForFinished(20000));
        QCOMPARE(driver.exitCode(), 0);
        QCOMPARE(driver.readAllStandardOutput().trimmed(), QByteArray("quiet"));
        QCOMPARE(driver.readAllStandardError(), QByteArray());
    }

    // A link where the cached chime belongs is replaced by the chime; its target is never
    // written (it may be any file of the user's).
    void cachedChimeNeverWrittenThroughLink()
    {
        QTemporaryDir folder;
        const QString victim = test::writeTestFile(folder.path() + QStringLiteral("/victim.txt"), "keep me");
        const QString chime = folder.path() + QStringLiteral("/cache/mailwick/AOL.wav");
        QVERIFY(QDir().mkpath(QFileInfo(chime).absolutePath()));
        QVERIFY(QFile::link(victim, chime));

        QProcess driver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.path() + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("PULSE_SERVER"), "unix:" + folder.path() + "/none");
        driver.setProcessEnvironment(environment);
        driver.start(QStringLiteral(SOUND_DRIVER), {QStringLiteral("builtin")});
        QVERIFY(driver.waitForFinished(20000));
        QCOMPARE(driver.exitCode(), 0);

        QCOMPARE(test::contentOf(victim), QByteArray("keep me"));
        QVERIFY(!QFileInfo(chime).isSymLink());
        QCOMPARE(fileBytes(chime), builtInWave());
        QCOMPARE(QDir(QFileInfo(chime).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("AOL.wav")});
    }

private:
    void requireServer()
    {
        if (!recorder_)
            MAILWICK_SKIP_MISSING("pulseaudio and parec are not installed");
    }

    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<Recorder> recorder_;
};

MAILWICK_TEST_CORE_MAIN(SoundTest)
#include "tst_sound.moc"
