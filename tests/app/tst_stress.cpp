// Many notifications started at the same moment by real processes: first starts, hand-overs
// and bus calls mixed. Every one shows exactly once, every call is answered and every process
// ends well; messages given as files are all taken over, none lost, none overwritten.
// MAILWICK_STRESS=1 runs 200 of them; the test command runs a smaller crowd.

#include "TestEnvironment.h"
#include "PrivateBus.h"
#include "X11Tools.h"
#include "platform/RuntimeFolder.h"
#include "records/Folders.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace mailwick;
using namespace mailwick::test;

namespace {

const QString kClassicTitle = QStringLiteral("You've got mail!");
const QString kModernTitle = QStringLiteral("E-Mailwick");

// The contents of every file in the folder, sorted.
QByteArrayList contentsIn(const QString &folder)
{
    QByteArrayList contents;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        contents.append(contentOf(file.filePath()));
    std::sort(contents.begin(), contents.end());
    return contents;
}

} // namespace

class StressTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !haveTool(QStringLiteral("xdotool")) || !PrivateBus::available())
            MAILWICK_SKIP_MISSING("needs an X server, xdotool, gdbus and dbus-daemon");
        // A bus of our own that finds the activation file the build wrote.
        QVERIFY(m_bus.start(QStringLiteral(MAILWICK_BUILD_SHARE)));
        m_env = m_bus.environment;
    }

    void crowdOfNotifications_data()
    {
        QTest::addColumn<bool>("messageFiles");
        QTest::addRow("classic dialogs") << false;
        QTest::addRow("modern dialogs over message files") << true;
    }
    void crowdOfNotifications()
    {
        QFETCH(bool, messageFiles);
        clearSettingsAndData();
        const int total = qEnvironmentVariableIntValue("MAILWICK_STRESS") ? 200 : 16;
        // A mail filter's spool: each message different, all taken over at once.
        const QString spool = temporaryRoot() + QStringLiteral("/spool");
        QDir(spool).removeRecursively();
        QDir().mkpath(spool);
        QStringList paths;
        for (int i = 0; messageFiles && i < total; ++i) {
            paths.append(spool + QStringLiteral("/in-%1.eml").arg(i));
            QFile message(paths.last());
            QVERIFY(message.open(QIODevice::WriteOnly));
            message.write(QStringLiteral("From: s%1@example.org\nTo: bob@example.org\nSubject: m%1\n\n"
                                         "body %1\n").arg(i).toUtf8());
        }
        const QByteArrayList sent = contentsIn(spool);
        const QString title = messageFiles ? kModernTitle : kClassicTitle;

        std::vector<std::unique_ptr<QProcess>> starts, calls;
        for (int i = 0; i < total; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(m_env);
            const QString path = messageFiles ? paths.at(i) : QString();
            if (i % 4 == 3) {
                process->start(QStringLiteral("gdbus"), novaPorukaCall(QStringLiteral("d%1").arg(i), path));
                calls.push_back(std::move(process));
            } else {
                process->start(QStringLiteral(MAILWICK_EXECUTABLE),
                               {messageFiles ? QStringLiteral("/m=") + path : QStringLiteral("/s=c%1").arg(i)});
                starts.push_back(std::move(process));
            }
        }

        // Every notification shows, and none a second time.
        QElapsedTimer clock;
        clock.start();
        QStringList windows;
        while ((windows = windowsTitled(title)).size() < total && clock.elapsed() < 240000)
            QTest::qWait(500);
        QTest::qWait(1000);
        windows = windowsTitled(title);
        if (windows.size() != total) {
            // Which processes show what: a start that showed its own request besides handing
            // it over shows one window and has ended with none of its own to close.
            for (size_t i = 0; i < starts.size(); ++i) {
                const qint64 pid = starts[i]->processId();
                const int own = pid ? int(windowsTitled(title, pid).size()) : 0;
                if (own > 0 || starts[i]->state() == QProcess::NotRunning)
                    qInfo("start %zu: pid %lld, %d windows, %s, exit %d: %s", i, pid, own,
                          starts[i]->state() == QProcess::NotRunning ? "ended" : "running",
                          starts[i]->exitCode(), starts[i]->readAllStandardError().left(300).constData());
            }
        }
        QCOMPARE(windows.size(), total);
        // No hand-over left anything behind but the listener's socket.
        QCOMPARE(QDir(QString::fromStdString(lockFolderPath()))
                     .entryList({QStringLiteral("mailwick-handover*")}, QDir::AllEntries | QDir::System)
                     .filter(QStringLiteral("mailwick-handover.")),
                 QStringList());
        // Every message moved into the messages folder whole, each into a file of its own. A
        // dialog takes its message over once it is on the screen, after writing its place to
        // the settings, which the whole crowd does at the same moment: give them the time.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(spool).isEmpty(), 240000);
        QCOMPARE(contentsIn(messagesFolder()), sent);
        // The settings file took every process's writes and stayed whole.
        QVERIFY(!QFile::exists(settingsFilePath() + QStringLiteral(".damaged")));
        if (messageFiles)
            QVERIFY(readSetting(setting::DialogTop) != kSettingError);

        // Closed one by one (a modern dialog hidden, so its message stays), they answer every
        // call and end every process well.
        const QString key = messageFiles ? QStringLiteral("alt+h") : QStringLiteral("Return");
        while (!(windows = windowsTitled(title)).isEmpty())
            QVERIFY(pressUntilClosed(windows.first(), key));
        QCOMPARE(contentsIn(messagesFolder()), sent);
        for (auto &call : calls) {
            QVERIFY(call->state() == QProcess::NotRunning || call->waitForFinished(30000));
            QCOMPARE(call->readAllStandardOutput().trimmed(), QByteArray("(1,)"));
        }
        for (auto &start : starts) {
            QVERIFY(start->state() == QProcess::NotRunning || start->waitForFinished(30000));
            QCOMPARE(start->exitStatus(), QProcess::NormalExit);
            QCOMPARE(start->exitCode(), 0);
        }
    }

private:
    PrivateBus m_bus;
    QProcessEnvironment m_env;
};

MAILWICK_TEST_MAIN(StressTest)
#include "tst_stress.moc"
