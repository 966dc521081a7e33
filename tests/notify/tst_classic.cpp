/*
 * Tests the classic notification dialog at three levels: the text built from sender, recipient,
 * subject and date, the layout computed in twips, and the dialog itself. In-process tests make
 * dialogs through the private show helper, hold them in QPointer and expect closing or Escape to
 * delete them, so the pointer turning null shows the window went away. The X tests start the
 * program executable on a ManagedDisplay and drive it with xdotool. They check that keys typed
 * into the activated dialog move and close it, and that a dialog opening while another window is
 * active takes none of the keys until it is turned to. Each X test skips when the display or a
 * needed tool is missing.
 */
#include "ManagedDisplay.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "notify/ClassicText.h"
#include "notify/classicF.h"
#include "windows/Twips.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// The top edge of a window on the screen, as xwininfo reports it; INT_MIN when unknown.
int screenTop(const QString &window, const QProcessEnvironment &environment)
{
    // xwininfo reports the absolute position; the pattern accepts a minus sign because a window
    // moved up past the screen edge has a negative Y.
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, environment);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(info);
    // Any failure yields INT_MIN, which callers check before comparing positions: the tool
    // printing nothing, a vanished window or a changed report format.
    return m.hasMatch() ? m.captured(1).toInt() : INT_MIN;
}

} // namespace

class ClassicTest : public QObject {
    Q_OBJECT
private slots:
    void information_data()
    {
        QTest::addColumn<QString>("od");
        QTest::addColumn<QString>("za");
        QTest::addColumn<QString>("predmet");
        QTest::addColumn<QString>("datum");
        QTest::addColumn<QString>("text");
        // The expected text is the greeting, a blank line, then only the non-empty fields in From,
        // To, Subject, Date order; the rows pin down that a lone Subject line keeps a line end
        // while a Date line has none.
        QTest::addRow("all four") << "Ann" << "Bob" << "Hi" << "Today"
                                  << "You have new mail!\n\nFrom: Ann\nTo: Bob\nSubject: Hi\nDate: Today";
        QTest::addRow("only subject") << "" << "" << "Hi" << ""
                                      << "You have new mail!\n\nSubject: Hi\n";
        QTest::addRow("only date, no line end after it") << "" << "" << "" << "Today"
                                                         << "You have new mail!\n\nDate: Today";
        QTest::addRow("none") << "" << "" << "" << "" << "You have new mail!\n\n";
    }
    void information()
    {
        QFETCH(QString, od);
        QFETCH(QString, za);
        QFETCH(QString, predmet);
        QFETCH(QString, datum);
        // QTEST compares the result with the row's "text" column.
        QTEST(classicInformation(od, za, predmet, datum), "text");
    }

    void layoutInTwips()
    {
        // The four arguments are 3000, 1500, 1215 and 375 twips. Traced through the checks, the
        // window is 4280 wide (840 + 3000 + 440) and 2620 high (120 + 1500 + 1000). The button top
        // is 2620 - 375 - 140 = 2105 and its left is 2140 - 607 = 1533, since 1215 / 2 truncates
        // to 607.
        const ClassicLayout l = classicLayout(3000, 1500, 1215, 375);
        QCOMPARE(l.windowWidth, 840 + 3000 + 440);
        QCOMPARE(l.windowHeight, 120 + 1500 + 1000);
        QCOMPARE(l.button.top, l.windowHeight - 375 - 140);
        QCOMPARE(l.button.left, l.windowWidth / 2 - 1215 / 2);
        QCOMPARE(l.label.left, 840);
        QCOMPARE(l.label.top, 120);
    }

    void windowGrowsWithLabelAndKeepsButtonCentred()
    {
        QPointer<classicF> narrow = show(QStringLiteral("a@b.c"));
        QPointer<classicF> wide = show(QString(40, QLatin1Char('W')) + QStringLiteral("..."));
        QCOMPARE(narrow->windowTitle(), QStringLiteral("You've got mail!"));
        QVERIFY(wide->width() > narrow->width());
        for (classicF *w : {narrow.data(), wide.data()}) {
            auto *ok = w->findChild<QPushButton *>(QStringLiteral("okD"));
            auto *label = w->findChild<QLabel *>(QStringLiteral("informacijeL"));
            QVERIFY(ok && label);
            QCOMPARE(ok->text(), QStringLiteral("&OK"));
            // Centre and bottom gap are allowed one pixel, because each twip value is rounded to
            // pixels separately.
            QVERIFY(qAbs(ok->geometry().center().x() - w->width() / 2) <= 1);
            QVERIFY(qAbs(w->height() - ok->geometry().bottom() - 1 - twipsToPixels(140)) <= 1);
            QCOMPARE(label->text(), w->information());
            QCOMPARE(w->findChild<QLabel *>(QStringLiteral("slikaI"))->toolTip(),
                     QStringLiteral("You have new mail!"));
        }
        narrow->close();
        wide->close();
        // Deletion after close is deferred, so the pointers are polled until both are null.
        QTRY_VERIFY(!narrow && !wide);
    }

    void altArrowsMoveFortyTwips()
    {
        QPointer<classicF> w = show(QStringLiteral("Ann"));
        const int left = w->leftTwips();
        const int top = w->topTwips();
        // Ten Alt+Up presses must move exactly 400 twips, 40 per press, in both the stored twips
        // and the pixel position.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(w, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(w->topTwips(), top - 400);
        QCOMPARE(w->y(), twipsToPixels(top - 400));
        // Shift added to Alt still moves one 40-twip step.
        QTest::keyClick(w, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(w->leftTwips(), left + 40);
        // Without Alt nothing moves.
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(w->leftTwips(), left + 40);
        // Past the top edge of the screen: no limit.
        for (int i = 0; i < 400; ++i)
            QTest::keyClick(w, Qt::Key_Up, Qt::AltModifier);
        QVERIFY(w->topTwips() < 0);
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w);
    }

    // Typed through XTEST into the active dialog under a window manager: the OK button has the
    // focus then, and must not swallow the window's keys.
    void keysTypedIntoActiveDialog_data()
    {
        QTest::addColumn<QString>("closeKey");
        QTest::addRow("Escape") << "Escape";
        QTest::addRow("Return presses OK") << "Return";
        QTest::addRow("keypad Enter presses OK") << "KP_Enter";
    }
    void keysTypedIntoActiveDialog()
    {
        if (!haveTool(QStringLiteral("xdotool")) || !ManagedDisplay::available())
            MAILWICK_SKIP_MISSING("needs xdotool, Xvfb and openbox");
        QFETCH(QString, closeKey);
        ManagedDisplay display;
        QVERIFY(display.start());
        QProcess mailwick;
        mailwick.setProcessEnvironment(display.environment);
        // The dialog opens with only a subject given on the command line.
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=Keys")});
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(QStringLiteral("You've got mail!"), 1,
                                                   mailwick.processId(), display.environment);
        QVERIFY(!windows.isEmpty());
        const QString window = windows.first();
        // Activation with --sync waits until the window manager has made the dialog active, so the
        // OK button has the focus before any key is sent.
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, display.environment);
        const int top = screenTop(window, display.environment);
        QVERIFY(top != INT_MIN);

        const auto type = [&](const QString &key, int times) {
            // xdotool sends all presses of one call with 40 ms between them.
            QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
            for (int i = 0; i < times; ++i)
                arguments << key;
            runTool(QStringLiteral("xdotool"), arguments, display.environment);
        };
        // 400 twips are 26.7 pixels: the window lands on the nearest pixel.
        const int shift = -twipsToPixels(-400);
        type(QStringLiteral("alt+Up"), 10);
        // Each move is polled, because the window manager places the window some time after the
        // key.
        QTRY_COMPARE(screenTop(window, display.environment), top - shift);
        // The position is kept in twips, so the way back ends exactly where it began.
        type(QStringLiteral("alt+Down"), 10);
        QTRY_COMPARE(screenTop(window, display.environment), top);
        // Without Alt the arrows move nothing.
        type(QStringLiteral("Up"), 3);
        // Nothing is expected to change here, so there is no condition to poll; a fixed wait gives
        // any stray move time to appear.
        QTest::qWait(200);
        QCOMPARE(screenTop(window, display.environment), top);

        // The check passes only if the close key ends the process, and the exit code must be 0.
        QVERIFY2(pressUntilFinished(mailwick, window, closeKey), "the key did not close the dialog");
        QCOMPARE(mailwick.exitCode(), 0);
    }

    // Mail arrives while the user types in another window: the dialog takes none of the keys
    // (a Space would close it unread). A click on it, or the window manager's switch key,
    // gives it the keyboard, and its keys work then.
    void shownWithoutTakingTheKeyboard_data()
    {
        QTest::addColumn<QStringList>("turnToDialog"); // xdotool arguments; %1 is the dialog
        QTest::addRow("a click") << QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"),
                                                QStringLiteral("%1"), QStringLiteral("8"), QStringLiteral("8"),
                                                QStringLiteral("click"), QStringLiteral("1")};
        QTest::addRow("Alt+Tab") << QStringList{QStringLiteral("key"), QStringLiteral("alt+Tab")};
    }
    void shownWithoutTakingTheKeyboard()
    {
        if (!haveTool(QStringLiteral("xdotool")) || !haveTool(QStringLiteral("xev"))
            || !ManagedDisplay::available())
            MAILWICK_SKIP_MISSING("needs xdotool, xev, Xvfb and openbox");
        QFETCH(QStringList, turnToDialog);
        ManagedDisplay display;
        QVERIFY(display.start());
        const QProcessEnvironment &environment = display.environment;
        const auto activeWindow = [&] {
            return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, environment);
        };

        // The window the user types in, which reports every key it gets.
        QProcess editor;
        editor.setProcessEnvironment(environment);
        // xev prints a report for each keyboard event its window receives, which is the proof of
        // where typed keys land.
        editor.start(QStringLiteral("xev"), {QStringLiteral("-event"), QStringLiteral("keyboard")});
        QVERIFY(editor.waitForStarted());
        const QStringList editorWindows =
            waitForWindows(QStringLiteral("Event Tester"), 1, 0, environment);
        QVERIFY(!editorWindows.isEmpty());
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), editorWindows.first()}, environment);
        // Activation is polled until xdotool names the editor as active, so the mail dialog opens
        // while another window holds the keyboard.
        QTRY_COMPARE(activeWindow(), editorWindows.first());

        QProcess mailwick;
        mailwick.setProcessEnvironment(environment);
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=Focus")});
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows =
            waitForWindows(QStringLiteral("You've got mail!"), 1, mailwick.processId(), environment);
        QVERIFY(!windows.isEmpty());
        const QString dialog = windows.first();

        // Typing goes on into the user's window; the dialog stays open.
        QByteArray typed;
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x"), QStringLiteral("space")},
                environment);
        // Standard output can arrive in pieces, so it is accumulated until the space report
        // appears; the x was typed first and is then checked without waiting.
        QTRY_VERIFY((typed += editor.readAllStandardOutput()).contains("(keysym 0x20, space)"));
        QVERIFY(typed.contains("(keysym 0x78, x)"));
        // The editor must still be active and the program still running, so the space did not
        // reach and close the dialog.
        QCOMPARE(activeWindow(), editorWindows.first());
        QCOMPARE(mailwick.state(), QProcess::Running);

        // Turned to, the dialog has the keyboard and its keys work.
        QStringList arguments;
        for (const QString &argument : turnToDialog)
            arguments << (argument == QLatin1String("%1") ? dialog : argument);
        runTool(QStringLiteral("xdotool"), arguments, environment);
        QTRY_COMPARE(activeWindow(), dialog);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}, environment);
        // Escape must end the process with code 0 once the dialog has the keyboard.
        QVERIFY(mailwick.waitForFinished(10000));
        QCOMPARE(mailwick.exitCode(), 0);
        // xev runs until it is killed, so the editor is stopped here.
        editor.kill();
        editor.waitForFinished();
    }

private:
    static classicF *show(const QString &od)
    {
        // The dialog has no parent; the caller watches it through a QPointer and relies on closing
        // to delete it.
        auto *w = new classicF;
        // The sender goes in the first field and "Hello" in the second; the other fields are left
        // empty.
        w->present({od, QStringLiteral("Hello"), {}, {}, nullptr});
        w->show();
        return w;
    }
};

MAILWICK_TEST_MAIN(ClassicTest)
#include "tst_classic.moc"
