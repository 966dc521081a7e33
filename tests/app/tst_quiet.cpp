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
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <csignal>
#include <sys/types.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program to its end in the environment (the test's own when empty).
Finished finish(const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess mailwick;
    if (!environment.isEmpty())
        mailwick.setProcessEnvironment(environment);
    mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
    if (!mailwick.waitForFinished(20000)) {
        mailwick.kill();
        mailwick.waitForFinished();
        return {-1, QStringLiteral("<still running>"), {}};
    }
    return {mailwick.exitStatus() == QProcess::NormalExit ? mailwick.exitCode() : -1,
            QString::fromUtf8(mailwick.readAllStandardOutput()),
            QString::fromUtf8(mailwick.readAllStandardError())};
}

// Runs the program to its end; its standard output.
QString runToEnd(const QStringList &arguments, int *exitCode = nullptr)
{
    const Finished finished = finish(arguments);
    if (exitCode)
        *exitCode = finished.exitCode;
    return finished.out;
}

QStringList kept()
{
    return filesIn(messagesFolder());
}

// The environment of a terminal without a display (a shell over ssh, cron).
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// A quiet time until resumed that kept three messages, as another process stored it.
void storeQuietTime()
{
    QVERIFY(writeSettings({{setting::QuietSince, QStringLiteral("1000")},
                           {setting::QuietUntil, QStringLiteral("0")},
                           {setting::QuietMessages, QStringLiteral("3")}}));
}

// Waits until the process has ended; it is no child of the test, so it is watched in /proc.
bool processGone(qint64 pid)
{
    for (int i = 0; i < 200; ++i) {
        if (!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))
            || contentOf(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z "))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The number a summary line starts with; 0 for the line that says nothing arrived.
int summedUp(const QString &line)
{
    static const QRegularExpression count(QStringLiteral("^(\\d+) messages? arrived while quiet"));
    const QRegularExpressionMatch match = count.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

class QuietTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            MAILWICK_SKIP_MISSING("needs an X server");
        if (!haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs xdotool");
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

        // Resume: the terminal gets its prompt back at once, the ending stored; one summary,
        // shown by a process of its own, not focused, the report one click away.
        const Finished resume = finish({QStringLiteral("-Resume")}, accessibleEnvironment());
        QCOMPARE(resume.exitCode, 0);
        QCOMPARE(resume.out, QString());
        QCOMPARE(readSetting(setting::QuietUntil), kSettingError);
        const QStringList summaryWindow = waitForWindows(QStringLiteral("Mailwick"));
        QCOMPARE(summaryWindow.size(), 1);
        const qint64 shower = windowPid(summaryWindow.first());
        QVERIFY(shower > 0);
        auto endShower = qScopeGuard([shower] { ::kill(pid_t(shower), SIGTERM); });
        if (!atspiAvailable())
            MAILWICK_SKIP_MISSING("needs at-spi2-core and gir1.2-atspi-2.0 to read the summary");
        const QString summary = QStringLiteral("2 messages arrived while quiet.");
        const QList<AccessibleNode> nodes = waitForAccessibleName(shower, summary);
        const AccessibleNode *box = findAccessible(nodes, summary);
        QVERIFY2(box, "no summary to read");
        QCOMPARE(box->role, QStringLiteral("alert"));
        QVERIFY(!box->states.contains(QLatin1String("active")));
        QVERIFY(pressAccessible(shower, QStringLiteral("View Report")));
        const QStringList report = waitForWindows(QStringLiteral("Bulletin Board"), 1, shower);
        QVERIFY(!report.isEmpty());
        QVERIFY(windowsTitled(QStringLiteral("Mailwick"), shower).isEmpty());
        pressKey(report.first(), QStringLiteral("ctrl+w"));
        QVERIFY(processGone(shower));
        endShower.dismiss();
        QCOMPARE(kept().size(), 2);
    }

    void aQuietTimeThatRanOutOwesItsSummaryToTheNextMessage()
    {
        // Started long ago for a minute, which kept a message: over, but not yet summed up.
        QVERIFY(writeSetting(setting::QuietSince, QStringLiteral("1000")));
        QVERIFY(writeSetting(setting::QuietUntil, QStringLiteral("1060")));
        QVERIFY(writeSetting(setting::QuietMessages, QStringLiteral("1")));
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
        // Escape closes the summary too, though it has two buttons.
        QVERIFY(pressUntilFinished(mailwick, summary.first(), QStringLiteral("Escape")));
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

    // The end of a quiet time for minutes is said in the user's own date and time, short.
    void quietForMinutesSaysItsEndInTheUsersLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addRow("German") << "de_DE.UTF-8";
        QTest::addRow("American") << "en_US.UTF-8";
        QTest::addRow("Japanese") << "ja_JP.UTF-8";
    }
    void quietForMinutesSaysItsEndInTheUsersLocale()
    {
        QFETCH(QString, locale);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), locale);
        const QDateTime before = QDateTime::currentDateTime().addSecs(5 * 60);
        const Finished quiet = finish({QStringLiteral("-Quiet"), QStringLiteral("5")}, environment);
        const QDateTime after = QDateTime::currentDateTime().addSecs(5 * 60);
        QCOMPARE(quiet.exitCode, 0);
        const QLocale user(locale.section(QLatin1Char('.'), 0, 0));
        QStringList expected;
        for (const QDateTime &end : {before, after})
            expected.append(QStringLiteral("Quiet until %1.\n").arg(user.toString(end, QLocale::ShortFormat)));
        QVERIFY2(expected.contains(quiet.out), qPrintable(quiet.out + QStringLiteral(" is not ") + expected.join(QLatin1Char(' '))));
        const qint64 until = readQuietTime().until;
        QVERIFY(until >= before.toSecsSinceEpoch() && until <= after.toSecsSinceEpoch());
    }

    void resumeWithoutQuietTimeShowsNothing()
    {
        int exitCode = -1;
        QCOMPARE(runToEnd({QStringLiteral("-Resume")}, &exitCode), QString());
        QCOMPARE(exitCode, 0);
    }

    // A quiet time that kept nothing and saw no reminder ends with a line on the terminal, not
    // a window that says "0 messages" and waits to be closed.
    void resumeAfterNothingSaysSoOnTheTerminal()
    {
        QCOMPARE(runToEnd({QStringLiteral("-Quiet")}), QStringLiteral("Quiet until -Resume.\n"));
        const Finished resumed = finish({QStringLiteral("-Resume")});
        QCOMPARE(resumed.exitCode, 0);
        QCOMPARE(resumed.out, QStringLiteral("The quiet time is over; nothing arrived meanwhile.\n"));
        QVERIFY(windowsTitled(QStringLiteral("Mailwick")).isEmpty());
        QVERIFY(!readQuietTime().set);
    }

    // Whatever else follows -Quiet or -Resume is refused with one line and status 2, before
    // anything is written.
    void wrongArgumentsAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QList<QStringList> rows{
            {"-Quiet", "0"}, {"-Quiet", "-5"}, {"-Quiet", "abc"}, {"-Quiet", "1.5"}, {"-Quiet", "+5"},
            {"-Quiet", "5", "5"}, {"-Quiet", "99999999999999999999"}, {"-Quiet", "600000"},
            {"-Quiet", "525601"}, {"-Resume", "now"}, {"-Quiet", ""}, {"-quiet5"}};
        for (const QStringList &row : rows)
            QTest::addRow("%s", qPrintable(row.join(QLatin1Char(' ')))) << row;
    }
    void wrongArgumentsAreRefused()
    {
        QFETCH(QStringList, arguments);
        storeQuietTime();
        const QByteArray before = contentOf(settingsFilePath());
        const Finished refused = finish(arguments);
        QCOMPARE(refused.exitCode, 2);
        QCOMPARE(refused.out, QString());
        QCOMPARE(refused.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(refused.err.startsWith(QStringLiteral("Usage: mailwick -Quiet [MINUTES] | -Resume")),
                 qPrintable(refused.err));
        QCOMPARE(contentOf(settingsFilePath()), before);
        QVERIFY(windowsTitled(QStringLiteral("Mailwick")).isEmpty());
    }

    // A settings file that cannot be written: -Quiet and -Resume say why and end with status 1;
    // the quiet time stays as it was, and no summary claims it ended.
    void writesThatFailAreReported_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<bool>("quietBefore");
        QTest::addColumn<bool>("frozen"); // the settings folder unchangeable, else under a plain file
        QTest::addRow("-Quiet, no settings folder possible") << QStringList{"-Quiet"} << true << false << false;
        QTest::addRow("-Quiet 5 over a quiet time") << QStringList{"-Quiet", "5"} << true << true << true;
        QTest::addRow("-Resume on a terminal") << QStringList{"-Resume"} << false << true << true;
        QTest::addRow("-Resume on the desktop") << QStringList{"-Resume"} << true << true << true;
    }
    void writesThatFailAreReported()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(bool, quietBefore);
        QFETCH(bool, frozen);
        if (quietBefore)
            storeQuietTime();
        QProcessEnvironment environment = display ? QProcessEnvironment::systemEnvironment() : withoutDisplay();
        if (!frozen) {
            const QString plain = writeTestFile(temporaryRoot() + QStringLiteral("/plain"), "x");
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), plain + QStringLiteral("/config"));
        }
        const QString folder = QFileInfo(settingsFilePath()).absolutePath();
        const QByteArray before = contentOf(settingsFilePath());
        {
            // File modes do not stop root, who runs the tests; the immutable flag does.
            const bool held = frozen && setImmutable(folder, true);
            const auto thaw = qScopeGuard([&] {
                if (held)
                    setImmutable(folder, false);
            });
            if (frozen) {
                if (!held)
                    MAILWICK_SKIP("needs a file system that keeps the immutable flag");
                QVERIFY(!writeSetting(setting::TimeOut, QStringLiteral("5"))); // it really stops root
            }
            const Finished failed = finish(arguments, environment);
            QCOMPARE(failed.exitCode, 1);
            QCOMPARE(failed.out, QString());
            QVERIFY2(failed.err.startsWith(QStringLiteral("mailwick: cannot write the settings file ")),
                     qPrintable(failed.err));
            QVERIFY2(failed.err.contains(QStringLiteral("/Mailwick/Mailwick.conf")), qPrintable(failed.err));
            QCOMPARE(failed.err.count(QLatin1Char('\n')), 1);
            QVERIFY(windowsTitled(QStringLiteral("Mailwick")).isEmpty());
        }
        QCOMPARE(contentOf(settingsFilePath()), before);
        QCOMPARE(readQuietTime().set, quietBefore);
        if (quietBefore) {
            QCOMPARE(readQuietTime().until, qint64(0));
            QCOMPARE(readQuietTime().messages, 3);
        }
    }

    // Several -Resume at once end one quiet time: one of them sums it up, the others find none.
    void racingResumesGiveOneSummary()
    {
        storeQuietTime();
        QVERIFY(writeSetting(setting::QuietReminders, QStringLiteral("1")));
        QList<QProcess *> resumes;
        for (int i = 0; i < 8; ++i) {
            auto *resume = new QProcess(this);
            resume->setProcessEnvironment(withoutDisplay());
            resume->start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Resume")});
            resumes.append(resume);
        }
        QStringList said;
        for (QProcess *resume : resumes) {
            QVERIFY(resume->waitForFinished(20000));
            QCOMPARE(resume->exitCode(), 0);
            const QString out = QString::fromUtf8(resume->readAllStandardOutput());
            if (!out.isEmpty())
                said.append(out);
            delete resume;
        }
        QCOMPARE(said, QStringList{QStringLiteral("3 messages arrived while quiet; 1 reminder came due.\n")});
        QVERIFY(!readQuietTime().set);
    }

    // Messages from a mail filter arrive while quiet times end and begin, two -Resume at a time:
    // every message kept without a window is in exactly one summary, however the ends fall.
    // A request without a file is kept as a message of its own when quiet and shown (keeping
    // nothing) when not, so the messages folder holds exactly the ones kept quietly.
    void everyMessageKeptWhileQuietIsSummedUpOnce()
    {
        QCOMPARE(runToEnd({QStringLiteral("-Quiet")}), QStringLiteral("Quiet until -Resume.\n"));
        QList<QProcess *> senders;
        int summed = 0;
        const auto resumeTwice = [&] {
            QProcess first, second;
            for (QProcess *resume : {&first, &second}) {
                resume->setProcessEnvironment(withoutDisplay());
                resume->start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Resume")});
            }
            for (QProcess *resume : {&first, &second}) {
                if (!resume->waitForFinished(20000))
                    return false;
                summed += summedUp(QString::fromUtf8(resume->readAllStandardOutput()));
            }
            return true;
        };
        constexpr int kSenders = 16;
        for (int i = 0; i < kSenders; ++i) {
            auto *sender = new QProcess(this);
            sender->start(QStringLiteral(MAILWICK_EXECUTABLE),
                          {QStringLiteral("/f=Sender %1").arg(i), QStringLiteral("/s=Burst")});
            senders.append(sender);
            if (i % 4 == 1) {
                QTest::qWait(100); // some of them meet the end
                QVERIFY(resumeTwice());
                const QStringList again = i % 8 == 1 ? QStringList{QStringLiteral("-Quiet")}
                                                     : QStringList{QStringLiteral("-Quiet"), QStringLiteral("1")};
                QCOMPARE(finish(again, withoutDisplay()).exitCode, 0);
            }
        }
        // The senders still deciding meet the last quiet time; the last end waits for any that
        // is keeping one, and no message is kept quietly after it.
        QTest::qWait(1000);
        QVERIFY(resumeTwice());
        const int keptQuietly = kept().size();
        QVERIFY2(keptQuietly > 0, "no message met a quiet time");
        QCOMPARE(summed, keptQuietly);
        for (QProcess *sender : senders) {
            sender->kill();
            sender->waitForFinished();
            delete sender;
        }
    }
};

MAILWICK_TEST_MAIN(QuietTest)
#include "tst_quiet.moc"
