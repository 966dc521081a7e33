// Runs the real program as a user or a mail filter would, and looks at the X server.
#include "AtSpi.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "records/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace mailwick;
using namespace mailwick::test;

class StartUpTest : public QObject {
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

    void classicDialogFromSwitches()
    {
        QTemporaryDir workFolder;
        QProcess mailwick;
        mailwick.setWorkingDirectory(workFolder.path());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE),
                       {QStringLiteral("/f=Ann Smith <ann@example.org>"), QStringLiteral("/s=Hello there")});
        QVERIFY(mailwick.waitForStarted());
        // Only this test shows such a window now (the tests that do take the display in turn).
        const QStringList windows = waitForWindows(QStringLiteral("You've got mail!"));
        QVERIFY2(!windows.isEmpty(), "no classic dialog on the X server");
        QVERIFY2(pressUntilFinished(mailwick, windows.first(), QStringLiteral("Return")),
                 "the process outlived its last window");
        QCOMPARE(mailwick.exitCode(), 0);
        // Nothing was written into the working folder.
        QVERIFY(QDir(workFolder.path()).isEmpty());
    }

    // Words a filter passes that Qt would read as its own options are message text: the
    // dialog shows on this display and ends on Return.
    void qtOptionsAreMessageText_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addRow("-display") << QStringList{"-display", "nosuch:5"};
        QTest::addRow("-platform") << QStringList{"-platform", "offscreen"};
        QTest::addRow("-style") << QStringList{"-style", "nosuch"};
        QTest::addRow("-geometry") << QStringList{"-geometry", "10x10+5000+5000"};
        QTest::addRow("-reverse") << QStringList{"-reverse"};
    }
    void qtOptionsAreMessageText()
    {
        QFETCH(QStringList, words);
        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), QStringList{QStringLiteral("/f=Ann"), QStringLiteral("/s=Hi")} + words);
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(QStringLiteral("You've got mail!"), 1, mailwick.processId());
        QVERIFY2(!windows.isEmpty(), "no dialog on this display");
        QVERIFY2(pressUntilFinished(mailwick, windows.first(), QStringLiteral("Return")),
                 "the process outlived its window");
        QCOMPARE(mailwick.exitStatus(), QProcess::NormalExit);
        QCOMPARE(mailwick.exitCode(), 0);
    }

    // The process lives while any of its windows does: closing the dialog it opened first
    // leaves the ones handed over to it, and the last one closed ends it.
    void handedOverDialogsOutliveTheFirst()
    {
        const QString title = QStringLiteral("You've got mail!");
        QProcess first;
        first.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=one")});
        QVERIFY(first.waitForStarted());
        const QStringList firstWindow = waitForWindows(title, 1, first.processId());
        QVERIFY(firstWindow.size() == 1);
        for (int i = 2; i <= 4; ++i) {
            QProcess later;
            later.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=n%1").arg(i)});
            QVERIFY(later.waitForFinished(20000));
            QCOMPARE(later.exitCode(), 0);
        }
        QStringList windows = waitForWindows(title, 4, first.processId());
        QCOMPARE(windows.size(), 4);

        QVERIFY(pressUntilClosed(firstWindow.first(), QStringLiteral("Escape")));
        windows.removeOne(firstWindow.first());
        for (const QString &window : windows) {
            QVERIFY2(first.state() == QProcess::Running && !first.waitForFinished(1000),
                     "the process ended with windows still open");
            QCOMPARE(windowsTitled(title, first.processId()).size(), int(windows.size()));
            QVERIFY(pressUntilClosed(window, QStringLiteral("Escape")));
            windows.removeOne(window);
        }
        QVERIFY2(first.state() == QProcess::NotRunning || first.waitForFinished(10000),
                 "the process outlived its last window");
        QCOMPARE(first.exitCode(), 0);
    }

    void messageBoxes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addRow("no arguments") << QStringList() << "Command-Line Parameters";
        QTest::addRow("help switch") << QStringList{"/?"} << "Command-Line Parameters";
        QTest::addRow("dash question") << QStringList{"-?"} << "Command-Line Parameters";
        QTest::addRow("notify any case") << QStringList{"-notify"} << "New Mail";
    }
    void messageBoxes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(title);
        QVERIFY2(!windows.isEmpty(),
                 qPrintable(title + QStringLiteral(" not shown; state %1, output: ").arg(mailwick.state())
                            + QString::fromLocal8Bit(mailwick.readAllStandardError())));
        QVERIFY(pressUntilFinished(mailwick, windows.first(), QStringLiteral("Return")));
    }

    void endsAtOnceWithoutWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addRow("type 2") << QStringList{"/type=2", "/f=x"};
        QTest::addRow("word without switch") << QStringList{"hello"};
    }
    void endsAtOnceWithoutWindow()
    {
        QFETCH(QStringList, arguments);
        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
        QVERIFY(mailwick.waitForFinished(10000));
        QCOMPARE(mailwick.exitCode(), 0);
    }

    // The information switches print and end, with or without a display.
    void informationSwitches_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("starts");
        QTest::addRow("--help") << "--help" << "Usage: mailwick";
        QTest::addRow("-h") << "-h" << "Usage: mailwick";
        QTest::addRow("--version") << "--version" << "mailwick ";
        QTest::addRow("-version") << "-version" << "mailwick ";
        QTest::addRow("/? without a display") << "/?" << "Usage: mailwick";
        QTest::addRow("-? without a display") << "-?" << "Usage: mailwick";
    }
    void informationSwitches()
    {
        QFETCH(QString, argument);
        QFETCH(QString, starts);
        QProcess mailwick;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        mailwick.setProcessEnvironment(environment);
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {argument});
        QVERIFY(mailwick.waitForFinished(10000));
        QCOMPARE(mailwick.exitCode(), 0);
        QVERIFY(QString::fromUtf8(mailwick.readAllStandardOutput()).startsWith(starts));
    }

    // The same version line, however it is asked for.
    void versionSwitchesAgree()
    {
        QProcess versions[2];
        versions[0].start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("--version")});
        versions[1].start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-version")});
        for (QProcess &version : versions)
            QVERIFY(version.waitForFinished(10000));
        const QByteArray line = versions[0].readAllStandardOutput();
        QVERIFY(QRegularExpression(QStringLiteral("^mailwick \\d+\\.\\d+\\.\\d+\n$")).match(QString::fromUtf8(line)).hasMatch());
        QCOMPARE(versions[1].readAllStandardOutput(), line);
    }

    // A long option that does not exist gets one line of hint; the word is still message text
    // (no "/": nothing to show), so the status is as before.
    void unknownLongOptionsGetAHint_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("hint");
        QTest::addRow("--about") << QStringList{"--about"} << "mailwick: unknown option --about; see mailwick --help\n";
        QTest::addRow("--Report") << QStringList{"--Report"} << "mailwick: unknown option --Report; see mailwick --help\n";
        QTest::addRow("-about, a switch") << QStringList{"-about", "x"} << "";
        QTest::addRow("a word") << QStringList{"about"} << "";
    }
    void unknownLongOptionsGetAHint()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, hint);
        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
        QVERIFY(mailwick.waitForFinished(10000));
        QCOMPARE(mailwick.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(mailwick.readAllStandardError()), hint);
        QVERIFY(mailwick.readAllStandardOutput().isEmpty());
    }

    // The help box reads as the usage that "--help" prints, line for line: no line of it is
    // broken anew by the box (a break in the middle of an example's switch).
    void helpBoxSaysWhatHelpPrints_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addRow("/?") << "/?";
        QTest::addRow("-?") << "-?";
    }
    void helpBoxSaysWhatHelpPrints()
    {
        QFETCH(QString, argument);
        if (!atspiAvailable())
            MAILWICK_SKIP_MISSING("needs at-spi2-core and gir1.2-atspi-2.0 to read the box");
        QProcess help;
        help.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(10000));
        const QString usage = QString::fromUtf8(help.readAllStandardOutput()).chopped(1);
        QProcess mailwick;
        mailwick.setProcessEnvironment(accessibleEnvironment());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {argument});
        QVERIFY(mailwick.waitForStarted());
        const QStringList box = waitForWindows(QStringLiteral("Command-Line Parameters"), 1, mailwick.processId());
        QVERIFY(!box.isEmpty());
        const QString firstLine = usage.section(QLatin1Char('\n'), 0, 0);
        const QList<AccessibleNode> nodes = waitForAccessibleName(mailwick.processId(), usage);
        const AccessibleNode *text = findAccessible(nodes, usage);
        if (!text) {
            QStringList names;
            for (const AccessibleNode &node : nodes)
                names.append(node.name.left(firstLine.size()));
            QVERIFY2(text, qPrintable(QStringLiteral("the usage is not in the box: ") + names.join(QStringLiteral(" | "))));
        }
        // Every line of the usage fits the box's width: the box is at least as wide as the
        // longest line takes in the fixed-pitch font, about 90 characters of 6 pixels or more.
        QVERIFY(windowGeometry(box.first()).width() >= 90 * 6);
        QVERIFY(pressUntilFinished(mailwick, box.first(), QStringLiteral("Return")));
    }

    // A Wayland platform chosen by the user (the plug-in may be missing, the compositor too):
    // the windows go through X11 after one line on standard error; without an X server the
    // program ends with a plain message instead of Qt's abort.
    void waylandPlatformFallsBackToX11_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addRow("wayland") << "wayland";
        QTest::addRow("wayland-egl") << "wayland-egl";
    }
    void waylandPlatformFallsBackToX11()
    {
        QFETCH(QString, platform);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess mailwick;
        mailwick.setProcessEnvironment(environment);
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=Wayland")});
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(QStringLiteral("You've got mail!"), 1, mailwick.processId());
        if (windows.isEmpty()) {
            mailwick.waitForFinished(5000);
            QFAIL(mailwick.readAllStandardError().constData());
        }
        QVERIFY(pressUntilFinished(mailwick, windows.first(), QStringLiteral("Return")));
        QCOMPARE(mailwick.exitStatus(), QProcess::NormalExit);
        QCOMPARE(mailwick.exitCode(), 0);
        const QByteArray error = mailwick.readAllStandardError();
        QCOMPARE(error.count('\n'), 1);
        QVERIFY(error.contains("xcb"));

        environment.remove(QStringLiteral("DISPLAY"));
        QProcess withoutX;
        withoutX.setProcessEnvironment(environment);
        withoutX.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Options")});
        QVERIFY(withoutX.waitForFinished(10000));
        QCOMPARE(withoutX.exitStatus(), QProcess::NormalExit);
        QCOMPARE(withoutX.exitCode(), 1);
        QVERIFY(withoutX.readAllStandardError().contains("cannot open the X display"));
    }

    // A start sweeps away what killed processes left: the hidden copy of a rewrite killed
    // half-way. Whatever a live process still holds, or was written within the last minute,
    // stays.
    void startRemovesWhatKilledProcessesLeft()
    {
        const QString messages = messagesFolder();
        const auto make = [](const QString &path, bool old) {
            writeTestFile(path, "x");
            if (old) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-120),
                                         QFileDevice::FileModificationTime));
            }
        };
        const QString killedCopy = messages + QStringLiteral(".message_1.MSG.aB3dE9");
        const QString killedTakeOver = messages + QStringLiteral(".message-Zx81Qa");
        const QString writingCopy = messages + QStringLiteral(".message_2.MSG.Qw12Er");
        const QString newCopy = messages + QStringLiteral(".message_3.MSG.Ty34Ui");
        const QString message = messages + QStringLiteral("message_1.MSG");
        const QString otherHidden = messages + QStringLiteral(".keep");
        for (const QString &path : {killedCopy, killedTakeOver, writingCopy, message, otherHidden})
            make(path, true);
        make(newCopy, false);

        // A rewrite still writing holds its copy.
        QProcess writer;
        writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3>>\"$0\"; sleep 60"), writingCopy});
        QVERIFY(writer.waitForStarted());
        QTRY_VERIFY(QFile::exists(QStringLiteral("/proc/%1/fd/3").arg(writer.processId())));

        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=Sweep")});
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(QStringLiteral("You've got mail!"), 1, mailwick.processId());
        QVERIFY(!windows.isEmpty());
        QVERIFY(pressUntilFinished(mailwick, windows.first(), QStringLiteral("Return")));
        writer.kill();
        writer.waitForFinished();

        for (const QString &gone : {killedCopy, killedTakeOver})
            QVERIFY2(!QFile::exists(gone), qPrintable(gone));
        for (const QString &kept : {writingCopy, newCopy, message, otherHidden})
            QVERIFY2(QFile::exists(kept), qPrintable(kept));
    }
};

MAILWICK_TEST_CORE_MAIN(StartUpTest)
#include "tst_startup.moc"
