// The real program run by a mail filter for a saved message with a face: the modern dialog on
// the X server, its files in the data folder, a second message handed over, and the buttons
// clicked with the pointer.
#include "ManagedDisplay.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "records/Folders.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

using namespace mailwick;
using namespace mailwick::test;

namespace {

const QString kTitle = QStringLiteral("E-Mailwick");

QString opacityOf(const QString &window)
{
    return runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_OPACITY")});
}

void click(const QString &window, QPoint at)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                        QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class ModernStartTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            MAILWICK_SKIP_MISSING("needs an X server");
        for (const char *tool : {"xdotool", "xwininfo", "xprop"})
            if (!haveTool(QLatin1String(tool)))
                MAILWICK_SKIP_MISSING("needs xdotool, xwininfo and xprop");
    }

    void messageWithFaceShownHandedOverClosedAndHidden()
    {
        clearSettingsAndData();
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("4")));
        QVERIFY(writeSetting(setting::SubsequentPositions, QStringLiteral("1")));
        QVERIFY(writeSetting(setting::OpacityLevel, QStringLiteral("40")));
        const QString first = writeTestFile(temporaryRoot() + QStringLiteral("/filter/first.eml"),
                                            contentOf(QStringLiteral(MAILWICK_FACE_MESSAGE)));
        const QString second = writeTestFile(temporaryRoot() + QStringLiteral("/filter/second.eml"),
                                             "From: Bob <bob@example.net>\nSubject: Second\n\n");

        QProcess mailwick;
        mailwick.setProcessChannelMode(QProcess::ForwardedChannels);
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + first});
        QVERIFY(mailwick.waitForStarted());
        const QStringList one = waitForWindows(kTitle, 1, mailwick.processId());
        QVERIFY2(!one.isEmpty(), "no modern dialog on the X server");
        // Lower right corner of the 1280 by 960 screen, 800 twips above its foot.
        QCOMPARE(windowGeometry(one.first()), QRect(951, 833, 329, 74));
        QVERIFY(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), one.first(), QStringLiteral("_NET_WM_STATE")})
                    .contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QTRY_COMPARE(filesIn(messagesFolder()), QStringList{QStringLiteral("message_1.MSG")});
        QCOMPARE(filesIn(facesFolder()), QStringList{QStringLiteral("message_1.bmp")});
        // The original goes once its copy is whole, a moment after the copy has its name.
        QTRY_VERIFY(!QFile::exists(first));
        // The fade stops at 40 % (of 0xFFFFFFFF).
        QTRY_VERIFY_WITH_TIMEOUT(opacityOf(one.first()).endsWith(QStringLiteral("= 1717986918")), 20000);

        // A second start hands its message to the running process, which spreads it leftwards.
        QProcess handOver;
        handOver.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + second});
        QVERIFY(handOver.waitForFinished(20000));
        const QStringList two = waitForWindows(kTitle, 2, mailwick.processId());
        QCOMPARE(two.size(), 2);
        const QString secondWindow = two.first() == one.first() ? two.last() : two.first();
        QCOMPARE(windowGeometry(secondWindow), QRect(622, 833, 329, 74));
        QTRY_COMPARE(filesIn(messagesFolder()).size(), 2);

        // Hide keeps the second message; close removes the first with its face and ends it all.
        click(secondWindow, QPoint(314, 27)); // hideP
        QTRY_COMPARE(windowsTitled(kTitle, mailwick.processId()).size(), 1);
        QCOMPARE(mailwick.state(), QProcess::Running);
        click(one.first(), QPoint(314, 11)); // closeP
        QVERIFY2(mailwick.waitForFinished(20000), "the process outlived its last dialog");
        QCOMPARE(mailwick.exitCode(), 0);
        QCOMPARE(filesIn(messagesFolder()), QStringList{QStringLiteral("message_2.MSG")});
        QVERIFY(filesIn(facesFolder()).isEmpty());
        QCOMPARE(contentOf(messagesFolder() + QStringLiteral("message_2.MSG")),
                 QByteArray("From: Bob <bob@example.net>\nSubject: Second\n\n"));
    }

    // Dialog A stays open while the report of another process deletes A's file; the next
    // message, handed over to A's process, takes the freed name. Alt+X on A closes A only:
    // the new message stays on the disk, and Hide on its own dialog keeps it.
    void closeSparesTheMessageThatTookItsName()
    {
        clearSettingsAndData();
        const QString a = writeTestFile(temporaryRoot() + QStringLiteral("/filter/a.eml"),
                                        "From: Ann <ann@example.org>\nSubject: A\n\n");
        const QString b = writeTestFile(temporaryRoot() + QStringLiteral("/filter/b.eml"),
                                        "From: Bob <bob@example.net>\nSubject: B\n\n");
        const QString kept = messagesFolder() + QStringLiteral("message_1.MSG");

        QProcess mailwick;
        mailwick.setProcessChannelMode(QProcess::ForwardedChannels);
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + a});
        QVERIFY(mailwick.waitForStarted());
        const QStringList one = waitForWindows(kTitle, 1, mailwick.processId());
        QVERIFY(!one.isEmpty());
        QTRY_VERIFY(QFile::exists(kept));
        QVERIFY(QFile::remove(kept)); // as the report's Delete does

        QProcess handOver;
        handOver.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + b});
        QVERIFY(handOver.waitForFinished(20000));
        const QStringList two = waitForWindows(kTitle, 2, mailwick.processId());
        QCOMPARE(two.size(), 2);
        QTRY_COMPARE(contentOf(kept), QByteArray("From: Bob <bob@example.net>\nSubject: B\n\n"));
        const QString ofB = two.first() == one.first() ? two.last() : two.first();

        QVERIFY(pressUntilClosed(one.first(), QStringLiteral("alt+x")));
        QCOMPARE(contentOf(kept), QByteArray("From: Bob <bob@example.net>\nSubject: B\n\n"));
        QVERIFY(pressUntilFinished(mailwick, ofB, QStringLiteral("alt+h")));
        QCOMPARE(filesIn(messagesFolder()), QStringList{QStringLiteral("message_1.MSG")});
        QCOMPARE(contentOf(kept), QByteArray("From: Bob <bob@example.net>\nSubject: B\n\n"));
    }

    // Under a window manager, on screens of every width: the dialog stands where the program
    // put it (the upper left corner too, which once carried no position hint and was centred),
    // and the place written back is where it stands.
    void placedOnWideScreensUnderAWindowManager_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("subsequent");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QPoint>("place"); // of the last dialog, in pixels
        QTest::addColumn<QString>("panel"); // the screen edge a real panel (trayer) takes
        QTest::addRow("upper left at 0, 0") << "1024x768x24" << 1 << 0 << 1 << QPoint(0, 0) << "";
        // 57600 - 4935 twips across, 16200 - 1110 - 800 down.
        QTest::addRow("lower right of a 3840 wide screen") << "3840x1080x24" << 4 << 0 << 1 << QPoint(3511, 953) << "";
        // The second dialog 150 twips in from the first, far past 16 bits of twips.
        QTest::addRow("cascade on a 7680 wide screen") << "7680x1080x24" << 4 << 3 << 2 << QPoint(7341, 943) << "";
        // Nothing stored: the dialogs line up under each other from the upper right corner.
        QTest::addRow("five with nothing stored") << "1024x768x24" << -1 << -1 << 5 << QPoint(695, 296) << "";
        // Panels are left free: below a top panel 40 pixels high, above a bottom one
        // ((768 - 40) * 15 - 1110 - 800 twips down).
        QTest::addRow("nothing stored, a top panel") << "1024x768x24" << -1 << -1 << 2 << QPoint(695, 114) << "top";
        QTest::addRow("lower right, a bottom panel") << "1024x768x24" << 4 << 0 << 1 << QPoint(695, 601) << "bottom";
    }
    void placedOnWideScreensUnderAWindowManager()
    {
        if (!ManagedDisplay::available())
            MAILWICK_SKIP_MISSING("needs Xvfb and openbox");
        QFETCH(QString, screen);
        QFETCH(int, initial);
        QFETCH(int, subsequent);
        QFETCH(int, dialogs);
        QFETCH(QPoint, place);
        QFETCH(QString, panel);
        if (!panel.isEmpty() && !haveTool(QStringLiteral("trayer")))
            MAILWICK_SKIP_MISSING("needs trayer");
        clearSettingsAndData();
        if (initial >= 0)
            QVERIFY(writeSetting(setting::InitialPosition, QString::number(initial)));
        if (subsequent >= 0)
            QVERIFY(writeSetting(setting::SubsequentPositions, QString::number(subsequent)));
        ManagedDisplay display;
        QVERIFY(display.start(screen));
        QProcess tray;
        if (!panel.isEmpty()) {
            tray.setProcessEnvironment(display.environment);
            tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), panel, QStringLiteral("--height"), QStringLiteral("40"),
                                                  QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                                                  QStringLiteral("120"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                                                  QStringLiteral("--SetPartialStrut"), QStringLiteral("true")});
            QVERIFY(tray.waitForStarted());
            // The window manager has made room for it.
            QTRY_VERIFY_WITH_TIMEOUT(!runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")},
                                              display.environment)
                                          .contains(QStringLiteral("= 0, 0, 1024, 768")),
                                     10000);
        }
        const auto stopTray = qScopeGuard([&] {
            tray.kill();
            tray.waitForFinished();
        });

        QProcess mailwick;
        mailwick.setProcessEnvironment(display.environment);
        QStringList windows;
        for (int n = 1; n <= dialogs; ++n) {
            const QString message = writeTestFile(temporaryRoot() + QStringLiteral("/filter/%1.eml").arg(n),
                                                  "From: Ann <ann@example.org>\nSubject: Wide\n\n");
            if (n == 1) {
                mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + message});
                QVERIFY(mailwick.waitForStarted());
            } else {
                QProcess handOver;
                handOver.setProcessEnvironment(display.environment);
                handOver.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + message});
                QVERIFY(handOver.waitForFinished(20000));
            }
            const QStringList now = waitForWindows(kTitle, n, mailwick.processId(), display.environment);
            QCOMPARE(now.size(), n);
            for (const QString &window : now) {
                if (!windows.contains(window))
                    windows.append(window);
            }
        }
        // The window manager has had its say once the dialog has its frame and stacking.
        QTRY_VERIFY(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), windows.last(), QStringLiteral("_NET_WM_STATE")},
                            display.environment)
                        .contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QCOMPARE(windowGeometry(windows.last(), display.environment), QRect(place, QSize(329, 74)));
        QTRY_COMPARE(readSetting(setting::DialogLeft).toInt() / 15, place.x());

        // The topmost first: a cascade covers the corner of the one before.
        for (auto window = windows.crbegin(); window != windows.crend(); ++window)
            runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), *window,
                                                QStringLiteral("314"), QStringLiteral("11"), QStringLiteral("click"),
                                                QStringLiteral("1")},
                    display.environment); // closeP
        QVERIFY2(mailwick.waitForFinished(20000), "the process outlived its last dialog");
    }

    // A real pointer rests on a real dialog with a two-second time-out: it stays, whole; once
    // the pointer has gone the count starts again and the dialog fades away with its message.
    // With the setting off the pointer holds nothing.
    void pointerOnTheDialogHoldsItsTimeOut_data()
    {
        QTest::addColumn<QString>("pauseOnHover");
        QTest::addColumn<bool>("held");
        QTest::addRow("on by default") << QString() << true;
        QTest::addRow("turned off") << QStringLiteral("0") << false;
    }
    void pointerOnTheDialogHoldsItsTimeOut()
    {
        QFETCH(QString, pauseOnHover);
        QFETCH(bool, held);
        clearSettingsAndData();
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("4")));
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("2")));
        QVERIFY(writeSetting(setting::OpacityLevel, QStringLiteral("40"))); // fades in and out in 1.7 s
        if (!pauseOnHover.isEmpty())
            QVERIFY(writeSetting(setting::PauseOnHover, pauseOnHover));
        const QString message = writeTestFile(temporaryRoot() + QStringLiteral("/filter/hover.eml"),
                                              "From: Ann <ann@example.org>\nSubject: Read me slowly\n\n");
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")});

        QProcess mailwick;
        mailwick.setProcessChannelMode(QProcess::ForwardedChannels);
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + message});
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(kTitle, 1, mailwick.processId());
        QVERIFY(!windows.isEmpty());
        // The pointer comes to rest on the sender's line.
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), windows.first(),
                                            QStringLiteral("150"), QStringLiteral("20")});
        if (!held) {
            QVERIFY2(mailwick.waitForFinished(20000), "the time-out did not run under the pointer");
            // Nobody read it: the time-out keeps it for the report.
            QCOMPARE(filesIn(messagesFolder()), QStringList{QStringLiteral("message_1.MSG")});
            return;
        }
        // Twice the time-out and its fade: still there, at its full 40 %.
        QVERIFY(!mailwick.waitForFinished(8000));
        QVERIFY(opacityOf(windows.first()).endsWith(QStringLiteral("= 1717986918")));
        QCOMPARE(filesIn(messagesFolder()), QStringList{QStringLiteral("message_1.MSG")});

        runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")});
        QVERIFY2(mailwick.waitForFinished(20000), "the count did not start again");
        QCOMPARE(filesIn(messagesFolder()), QStringList{QStringLiteral("message_1.MSG")});
    }
};

MAILWICK_TEST_MAIN(ModernStartTest)
#include "tst_modernstart.moc"
