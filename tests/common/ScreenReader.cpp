/*
 * Brings up Orca against a private X display and session bus, with speech-dispatcher running a
 * synthesizer that makes no sound, and reads back what Orca said from its debug log. start runs in
 * a fixed order: folders and display first, then the bus on that display, then the speech server,
 * and Orca last once the speech socket exists. Programs under test get m_programs, which carries
 * the display and bus but not the reader's own home and XDG folders. said and waitUntilSaid only
 * mean something after start has returned true.
 */
#include "ScreenReader.h"

#include "AtSpi.h"
#include "X11Tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace mailwick::test {

namespace {

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // True only when every byte was written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // A terminate with five seconds' grace, then a kill; the last wait reaps the process.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

bool ScreenReader::available()
{
    return haveTool(QStringLiteral("orca")) && haveTool(QStringLiteral("speech-dispatcher"))
        && QFile::exists(QStringLiteral("/usr/lib/speech-dispatcher-modules/sd_generic"))
        && PrivateBus::available() && ManagedDisplay::available() && atspiAvailable();
}

bool ScreenReader::start()
{
    // An invalid m_folder means the temporary folder could not be created, so nothing below has a
    // place to live.
    if (!m_folder.isValid() || !m_display.start(QStringLiteral("1280x960x24")))
        return false;
    const QString root = m_folder.path();
    for (const char *sub : {"home", "data", "config", "runtime", "speech/modules"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    // Owner-only access, as an XDG runtime folder must have; speech-dispatcher puts its socket
    // here.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A bus of its own, with the system's activation files: the accessibility bus starts on it
    // for this display alone, so windows of other tests never reach this reader.
    if (!m_bus.startWithSystemServices(m_display.environment))
        return false;
    QProcessEnvironment environment = m_bus.environment;
    // Copied before the reader's folders are set, so programs under test keep the test's HOME and
    // XDG folders while sharing the display and the bus.
    m_programs = environment;
    m_programs.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));

    // The reader's own folders: its settings and the speech server's socket.
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));

    // Speech that makes no sound and needs no sound card: a module whose synthesizer is "true",
    // its audio into ALSA's null device.
    if (!writeFile(root + QStringLiteral("/speech/speechd.conf"),
                   "AddModule \"silent\" \"sd_generic\" \"silent.conf\"\nDefaultModule silent\n"
                   "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n")
        || !writeFile(root + QStringLiteral("/speech/modules/silent.conf"),
                      "GenericExecuteSynth \"true\"\nAddVoice \"en\" \"MALE1\" \"default\"\n"))
        return false;
    m_speech.setProcessEnvironment(environment);
    m_speech.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Errors reach the test's own output; standard output is discarded.
    m_speech.setStandardOutputFile(QProcess::nullDevice());
    m_speech.start(QStringLiteral("speech-dispatcher"),
                   {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                    QStringLiteral("--config-dir"), root + QStringLiteral("/speech")});
    // The socket shows up under XDG_RUNTIME_DIR once speech-dispatcher listens; Orca starts only
    // after that, polled every 50 ms for up to ten seconds.
    const QString socket = root + QStringLiteral("/runtime/speech-dispatcher/speechd.sock");
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(socket) && clock.elapsed() < 10000)
        QTest::qWait(50);
    if (!QFile::exists(socket))
        return false;

    m_orca.setProcessEnvironment(environment);
    m_orca.setStandardOutputFile(QProcess::nullDevice());
    m_orca.setStandardErrorFile(QProcess::nullDevice());
    // --debug-file writes the log that said() parses; --user-prefs keeps Orca's settings inside
    // the temporary folder.
    m_orca.start(QStringLiteral(MAILWICK_ORCA_LOGGED),
                 {QStringLiteral("--disable"), QStringLiteral("braille"), QStringLiteral("--disable"),
                  QStringLiteral("main-window"), QStringLiteral("--user-prefs"), root + QStringLiteral("/orca"),
                  QStringLiteral("--debug-file"), root + QStringLiteral("/orca.log")});
    // A mark of 0 lets any utterance since start count; Orca gets thirty seconds to announce
    // itself.
    return waitUntilSaid(0, QStringLiteral("Screen reader on"), 30000);
}

ScreenReader::~ScreenReader()
{
    stop(m_orca);
    stop(m_speech);
}

QStringList ScreenReader::said() const
{
    // The whole log is read again on each call; a missing log gives an empty list.
    QFile log(m_folder.path() + QStringLiteral("/orca.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // SPEECH OUTPUT: 'text'{voice}  or, for a key echoed:  SPEECH OUTPUT: 'text' {voice}
    static const QRegularExpression line(QStringLiteral("SPEECH OUTPUT: '(.*)'\\s*(\\{.*)?$"),
                                         QRegularExpression::InvertedGreedinessOption);
    QStringList utterances;
    for (const QByteArray &text : log.readAll().split('\n'))
        if (const QRegularExpressionMatch m = line.match(QString::fromUtf8(text)); m.hasMatch())
            utterances << m.captured(1);
    return utterances;
}

bool ScreenReader::waitUntilSaid(qsizetype mark, const QString &text, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    do {
        // Each round rereads the log, and only utterances from mark on are checked, by contains,
        // so a fragment of an utterance is enough.
        const QStringList utterances = said();
        for (qsizetype i = mark; i < utterances.size(); ++i)
            if (utterances[i].contains(text))
                return true;
        QTest::qWait(100);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

} // namespace mailwick::test
