// A quiet time as a user lives it: "mailwick -Quiet" ends at once, messages arrive from the
// mail filter meanwhile and open no window, and "mailwick -Resume" shows one summary with
// the report a click away. Every message is kept, whole.
#include "AtSpi.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "records/Folders.h"
#include "settings/QuietState.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Runs the program to its end; its standard output.
QString runToEnd(const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess mailwick;
    mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
    if (!mailwick.waitForFinished(20000)) {
        mailwick.kill();
        mailwick.waitForFinished();
        return QStringLiteral("<still running>");
    }
    if (exitCode)
        *exitCode = mailwick.exitCode();
    return QString::fromUtf8(mailwick.readAllStandardOutput());
}

QStringList kept()
{
    return filesIn(messagesFolder());
}

} // namespace

class QuietTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server");
        if (!haveTool(QStringLiteral("xdotool")))
            QSKIP("needs xdotool");
    }

    void init() { clearSettingsAndData(); }

    void messagesWaitQuietlyAndResumeSumsThemUp()
    {
        int exitCode = -1;
        QCOMPARE(runToEnd({QStringLiteral("-Quiet")}, &exitCode), QStringLiteral("Quiet until -Resume.\n"));
        QCOMPARE(exitCode, 0);
        QCOMPARE(readSetting(setting::QuietUntil), QStringLiteral("0"));

        // A saved message: moved into the messages folder as hide would keep it; no window.
        const QByteArray mail = "From: Ann <ann@example.org>\nSubject: While you were out\n\nBody\n";
        const QString saved = writeTestFile(temporaryRoot() + QStringLiteral("/filter/a.eml"), mail);
        QCOMPARE(runToEnd({QStringLiteral("/m=") + saved}, &exitCode), QString());
        QCOMPARE(exitCode, 0);
        QVERIFY(!QFile::exists(saved));
        QCOMPARE(kept(), QStringList{QStringLiteral("message_1.MSG")});
        QCOMPARE(contentOf(messagesFolder() + QStringLiteral("message_1.MSG")), mail);

        // A request without a file keeps its fields, the long subject whole.
        const QString subject = QStringLiteral("A subject that runs well past forty characters");
        QCOMPARE(runToEnd({QStringLiteral("/f=Bob"), QStringLiteral("/s=") + subject}), QString());
        QCOMPARE(kept().size(), 2);
        QCOMPARE(contentOf(messagesFolder() + QStringLiteral("message_2.MSG")),
                 "From: Bob \nSubject: " + subject.toUtf8() + "\n\n");
        QVERIFY(windowsTitled(QStringLiteral("E-Mailwick")).isEmpty());
        QVERIFY(windowsTitled(QStringLiteral("You've got mail!")).isEmpty());

        // Resume: one summary, not focused, the report one click away.
        QProcess resume;
        resume.setProcessEnvironment(accessibleEnvironment());
        resume.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Resume")});
        QVERIFY(resume.waitForStarted());
        QVERIFY(!waitForWindows(QStringLiteral("Mailwick"), 1, resume.processId()).isEmpty());
        QCOMPARE(readSetting(setting::QuietUntil), kSettingError);
        if (!atspiAvailable()) {
            resume.kill();
            resume.waitForFinished();
            QSKIP("needs at-spi2-core and gir1.2-atspi-2.0 to read the summary");
        }
        const QString summary = QStringLiteral("2 messages arrived while quiet.");
        const QList<AccessibleNode> nodes = waitForAccessibleName(resume.processId(), summary);
        const AccessibleNode *box = findAccessible(nodes, summary);
        QVERIFY2(box, "no summary to read");
        QCOMPARE(box->role, QStringLiteral("alert"));
        QVERIFY(!box->states.contains(QLatin1String("active")));
        QVERIFY(pressAccessible(resume.processId(), QStringLiteral("View Report")));
        const QStringList report = waitForWindows(QStringLiteral("Bulletin Board"), 1, resume.processId());
        QVERIFY(!report.isEmpty());
        QVERIFY(windowsTitled(QStringLiteral("Mailwick"), resume.processId()).isEmpty());
        QVERIFY(pressUntilFinished(resume, report.first(), QStringLiteral("ctrl+w")));
        QCOMPARE(kept().size(), 2);
    }

    void aQuietTimeThatRanOutOwesItsSummaryToTheNextMessage()
    {
        // Started long ago for a minute: over, but not yet summed up.
        QVERIFY(writeSetting(setting::QuietSince, QStringLiteral("1000")));
        QVERIFY(writeSetting(setting::QuietUntil, QStringLiteral("1060")));
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: kept meanwhile\n\n");
        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/f=Ann"), QStringLiteral("/s=Now")});
        QVERIFY(mailwick.waitForStarted());
        const QStringList summary = waitForWindows(QStringLiteral("Mailwick"), 1, mailwick.processId());
        const QStringList dialog = waitForWindows(QStringLiteral("You've got mail!"), 1, mailwick.processId());
        QVERIFY(!summary.isEmpty());
        QVERIFY(!dialog.isEmpty());
        QCOMPARE(readSetting(setting::QuietUntil), kSettingError);
        pressKey(dialog.first(), QStringLiteral("Escape"));
        QVERIFY(pressUntilFinished(mailwick, summary.first(), QStringLiteral("Return")));
    }

    // A message that cannot be kept (the take-over refuses a symbolic link) is not left unseen:
    // its window opens as if there were no quiet time.
    void aMessageThatCannotBeKeptStillShows()
    {
        QCOMPARE(runToEnd({QStringLiteral("-Quiet")}), QStringLiteral("Quiet until -Resume.\n"));
        const QString saved = writeTestFile(temporaryRoot() + QStringLiteral("/filter/b.eml"),
                                            "From: Ann <ann@example.org>\nSubject: Linked\n\nBody\n");
        const QString link = temporaryRoot() + QStringLiteral("/filter/link.eml");
        QFile::remove(link);
        QVERIFY(QFile::link(saved, link));
        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + link});
        QVERIFY(mailwick.waitForStarted());
        const QStringList dialog = waitForWindows(QStringLiteral("E-Mailwick"), 1, mailwick.processId());
        QVERIFY(!dialog.isEmpty());
        QVERIFY(kept().isEmpty());
        mailwick.kill();
        mailwick.waitForFinished();
        QVERIFY(QFile::exists(saved));
    }

    // A writer killed while taking the settings file's lock leaves it empty; -Quiet, which
    // writes without opening a window, still takes its turn and clears it.
    void quietPastALockLeftByAKilledWriter()
    {
        writeTestFile(settingsFilePath() + QStringLiteral(".lock"), QByteArray());
        QCOMPARE(runToEnd({QStringLiteral("-Quiet"), QStringLiteral("5")}).left(12), QStringLiteral("Quiet until "));
        QVERIFY(readQuietTime().set);
    }

    void resumeWithoutQuietTimeShowsNothing()
    {
        int exitCode = -1;
        QCOMPARE(runToEnd({QStringLiteral("-Resume")}, &exitCode), QString());
        QCOMPARE(exitCode, 0);
    }
};

MAILWICK_TEST_MAIN(QuietTest)
#include "tst_quiet.moc"
