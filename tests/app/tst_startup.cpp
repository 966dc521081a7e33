// Runs the real program as a user or a mail filter would, and looks at the X server.
#include "TestEnvironment.h"
#include "X11Tools.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace mailwick;
using namespace mailwick::test;

class StartUpTest : public QObject {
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
};

MAILWICK_TEST_CORE_MAIN(StartUpTest)
#include "tst_startup.moc"
