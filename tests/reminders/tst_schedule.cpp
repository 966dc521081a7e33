/*
 * Drives the alarm editor window through real X key events sent with xdotool, then checks what it
 * shows and what it writes into a message file. Each test builds a numbered message file with
 * message() and opens an editor on it whose clock stands at a fixed time. Mode presses and typing
 * go through the helpers, with modes pressed before the entry is filled. Results are read back
 * from named child widgets, from the message boxes a BoxWatcher records, and from the file's
 * bytes. close() and the set or discard keys are expected to destroy the editor, which the
 * QPointer going null confirms.
 */
#include "BoxWatcher.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "platform/WindowTag.h"
#include "reminders/AlarmTime.h"
#include "reminders/Reminders.h"
#include "reminders/scheduleF.h"
#include "windows/WindowOpeners.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Uses CRLF line ends. Tests put alarm header fields in front of it and compare the file byte for
// byte, so written fields are expected before the From line.
const QByteArray kMessage = "From: Ann <ann@example.org>\r\nSubject: Lunch\r\nTo: bob@example.org\r\n"
                            "\r\nSee you at noon.\r\n";

} // namespace

class ScheduleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Skips unless the platform is xcb and xdotool exists, because every key press is sent
        // through xdotool to an X window id.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs an X server and xdotool");
    }

    void loadShowsTheFileAlarm_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QString>("setText");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<QString>("amPm");
        QTest::addColumn<QString>("entry");
        // With no alarm fields, the editor shows its defaults: off, the at-time mode, AM and
        // 12:00.
        QTest::addRow("no alarm") << QByteArray() << "o f f" << "announce at" << "AM" << "12:00";
        // An X-Alarm-Mode value of 7 still shows as off in the at-time mode, but the stored time
        // text reaches the entry unchanged.
        QTest::addRow("mode 7") << QByteArray("X-Alarm-Mode: 7\r\nX-Alarm-Time: 14:30:00\r\n")
                                << "o f f" << "announce at" << "AM" << "14:30:00";
        // With mode 3, the entry shows the interval rather than the time, and the header order in
        // the file does not matter.
        QTest::addRow("every 20") << QByteArray("X-Alarm-Interval: 20\r\nX-Alarm-Time: 10:20:00\r\nX-Alarm-Mode: 3\r\n")
                                  << "s e t" << "announce each" << "minutes" << "20";
        // Mode 2 is the PM mode, and a time carrying a PM suffix is shown as stored.
        QTest::addRow("after noon") << QByteArray("X-Alarm-Time: 9:15 PM\r\nX-Alarm-Mode: 2\r\n")
                                    << "s e t" << "announce at" << "PM" << "9:15 PM";
    }
    void loadShowsTheFileAlarm()
    {
        QFETCH(QByteArray, headers);
        const QString path = message(headers + kMessage);
        // The clock stands at 10:45:30, which the vremeL check below expects to see rendered.
        QPointer<scheduleF> w = open(path, QTime(10, 45, 30));
        QCOMPARE(w->windowTitle(), QStringLiteral("s c h e d u l e r"));
        QTEST(label(w, "setL"), "setText");
        QTEST(label(w, "modeL"), "modeText");
        QTEST(label(w, "am_pmL"), "amPm");
        QTEST(entry(w)->text(), "entry");
        QCOMPARE(label(w, "captionL"), QStringLiteral("s c h e d u l e r"));
        QCOMPARE(label(w, "vremeL"), defaultTimeText(QTime(10, 45, 30)));
        QVERIFY(!w->findChild<QLabel *>(QStringLiteral("slikaP"))->isVisible());
        for (const char *arrow : {"nwI", "neI", "swI", "seI"})
            QVERIFY(!w->findChild<QLabel *>(QLatin1String(arrow))->isVisible());
        auto *timer = w->findChild<QTimer *>(QStringLiteral("Timer"));
        QVERIFY(timer && timer->isActive());
        // The clock label is refreshed by a 500 ms timer that is already running right after
        // opening.
        QCOMPARE(timer->interval(), 500);
        close(w);
        // Opening and closing without setting anything leaves the file byte-identical.
        QCOMPARE(contentOf(path), headers + kMessage);
    }

    void clockFollowsTheTick()
    {
        QPointer<scheduleF> w = open(message(kMessage), QTime(23, 59, 58));
        QTime now(23, 59, 58);
        // The clock captures now by reference, so changing now changes what the next tick reads.
        w->setClock([&now] { return QDateTime(QDate(2026, 1, 1), now); });
        now = QTime(0, 0, 1);
        // Calls tick() directly instead of waiting for the timer. The clock passes midnight, from
        // 23:59:58 to 0:00:01.
        w->tick();
        QCOMPARE(label(w, "vremeL"), defaultTimeText(QTime(0, 0, 1)));
        close(w);
    }

    // Typed keys: only digits, ":" and Backspace reach the entry.
    void entryTakesOnlyTimeCharacters()
    {
        QPointer<scheduleF> w = open(message(kMessage), QTime(10, 0));
        // Only the digits and the colon are kept, so "1a2:b3 x-4" leaves "12:34".
        type(w, QStringLiteral("1a2:b3 x-4"));
        // QTRY because xdotool key events reach the window asynchronously.
        QTRY_COMPARE(entry(w)->text(), QStringLiteral("12:34"));
        key(w, QStringLiteral("BackSpace"));
        QTRY_COMPARE(entry(w)->text(), QStringLiteral("12:3"));
        close(w);
    }

    // Four presses of Alt+M go round the modes; what was typed stays in the entry.
    void modeButtonCarriesTheEntry()
    {
        QPointer<scheduleF> w = open(message(kMessage), QTime(10, 0));
        type(w, QStringLiteral("7"));
        QTRY_COMPARE(entry(w)->text(), QStringLiteral("7"));
        // Starting from "at AM", the presses pass PM, each-minutes and in-minutes in turn, then
        // wrap. setWritesTheAlarm writes X-Alarm-Mode 2, 3 and 4 for one, two and three presses.
        const QStringList modes{QStringLiteral("announce at PM"), QStringLiteral("announce each minutes"),
                                QStringLiteral("announce in minutes"), QStringLiteral("announce at AM")};
        for (const QString &expected : modes) {
            key(w, QStringLiteral("alt+m"));
            QTRY_COMPARE(label(w, "modeL") + QLatin1Char(' ') + label(w, "am_pmL"), expected);
            QCOMPARE(entry(w)->text(), QStringLiteral("7"));
        }
        // After a full round, mode() is back at 1, the AM mode.
        QCOMPARE(int(w->mode()), 1);
        close(w);
    }

    // Each wrong entry gets its message; the editor stays and the file is untouched.
    void wrongEntriesAreRefused_data()
    {
        QTest::addColumn<int>("modePresses");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        const QString colon = QStringLiteral("You have specified a delay N minutes mode, but a ':' appears in your delay value.");
        const QString invalidTime = QStringLiteral("Invalid time!");
        const QString notValid = QStringLiteral("The time you entered is not valid.");
        // Two presses select the repeat mode. A colon there draws a Warning, while every other
        // refusal shows Information.
        QTest::addRow("colon in a repeat delay") << 2 << "0:15" << QTime(10, 0) << colon << int(QMessageBox::Warning);
        // Three presses select the in-minutes mode. 23:50 plus 10 minutes reaches midnight and is
        // refused.
        QTest::addRow("delay past midnight") << 3 << "10" << QTime(23, 50) << invalidTime << int(QMessageBox::Information);
        QTest::addRow("empty delay") << 3 << "" << QTime(10, 0) << invalidTime << int(QMessageBox::Information);
        // No presses leave the AM at-time mode, where hour 25 is not a valid time.
        QTest::addRow("hour 25") << 0 << "25:00" << QTime(10, 0) << notValid << int(QMessageBox::Information);
        QTest::addRow("empty time") << 1 << "" << QTime(10, 0) << notValid << int(QMessageBox::Information);
    }
    void wrongEntriesAreRefused()
    {
        QFETCH(int, modePresses);
        QFETCH(QString, typed);
        QFETCH(QTime, now);
        const QString path = message(kMessage);
        QPointer<scheduleF> w = open(path, now);
        pressMode(w, modePresses);
        enter(w, typed);

        // Created right before Return, so only the box that this key brings up is counted.
        BoxWatcher boxes;
        key(w, QStringLiteral("Return"));
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Mailwick"));
        QTEST(boxes.seen[0].text, "text");
        QTEST(int(boxes.seen[0].icon), "icon");
        QVERIFY(w && w->isVisible());
        QCOMPARE(entry(w)->text(), typed);
        // After the box, the focus goes back to the entry so the user can correct it.
        QTRY_COMPARE(QApplication::focusWidget(), entry(w));
        QCOMPARE(contentOf(path), kMessage);
        close(w);
        // Checked again after closing, because closing must not write either.
        QCOMPARE(contentOf(path), kMessage);
    }

    void setWritesTheAlarm_data()
    {
        QTest::addColumn<int>("modePresses");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("notice");
        // The alarm time is now plus the interval, 10:45 + 15 = 11:00. It is written as Interval,
        // Time, Mode, and no notice box appears.
        QTest::addRow("every 15 at 10:45")
            << 2 << "15" << QTime(10, 45) << "X-Alarm-Interval: 15\r\nX-Alarm-Time: " + timeText(11, 0) + "\r\nX-Alarm-Mode: 3\r\n"
            << "";
        // The seconds of now are dropped: 10:00:50 plus 1 minute is written as 10:01. Only this
        // mode announces the time it set.
        QTest::addRow("once in 1 at 10:00")
            << 3 << "1" << QTime(10, 0, 50) << "X-Alarm-Time: " + timeText(10, 1) + "\r\nX-Alarm-Mode: 4\r\n"
            << "Alarm set for " + defaultTimeText(QTime(10, 1));
        // In the PM mode, 9:15 typed at 8:00 becomes 21:15.
        QTest::addRow("after noon 9:15")
            << 1 << "9:15" << QTime(8, 0) << "X-Alarm-Time: " + timeText(21, 15) + "\r\nX-Alarm-Mode: 2\r\n" << "";
    }
    void setWritesTheAlarm()
    {
        QFETCH(int, modePresses);
        QFETCH(QString, typed);
        QFETCH(QTime, now);
        QFETCH(QByteArray, fields);
        QFETCH(QString, notice);
        const QString path = message(kMessage);
        QPointer<scheduleF> w = open(path, now);
        pressMode(w, modePresses);
        enter(w, typed);

        BoxWatcher boxes;
        key(w, QStringLiteral("alt+s"));
        // A successful set closes and destroys the editor.
        QTRY_VERIFY(!w);
        QCOMPARE(contentOf(path), fields + kMessage);
        if (notice.isEmpty()) {
            QCOMPARE(boxes.seen.size(), 0);
        } else {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].text, notice);
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Information);
        }
    }

    // A message that has gone meanwhile is not reported as set; the editor stays.
    void vanishedFileIsNotReportedAsSet()
    {
        const QString path = message(kMessage);
        QPointer<scheduleF> w = open(path, QTime(10, 0));
        pressMode(w, 3);
        enter(w, QStringLiteral("5"));
        // The file is removed after the entry is filled but before Return, so setting the alarm
        // meets a missing file.
        QVERIFY(QFile::remove(path));
        BoxWatcher boxes;
        key(w, QStringLiteral("Return"));
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
        QVERIFY(!boxes.seen[0].text.startsWith(QStringLiteral("Alarm set")));
        QVERIFY(w && w->isVisible());
        // The failed write does not create the file again.
        QVERIFY(!QFile::exists(path));
        close(w);
    }

    void discardWritesNothing_data()
    {
        QTest::addColumn<QString>("keyName");
        QTest::addRow("discard button") << "alt+d";
        QTest::addRow("Escape") << "Escape";
    }
    void discardWritesNothing()
    {
        QFETCH(QString, keyName);
        // The file already holds a mode-1 alarm. The mode change and the typed 30 are thrown away
        // by both keys.
        const QByteArray content = "X-Alarm-Time: 14:30:00\r\nX-Alarm-Mode: 1\r\n" + kMessage;
        const QString path = message(content);
        QPointer<scheduleF> w = open(path, QTime(10, 0));
        pressMode(w, 2);
        enter(w, QStringLiteral("30"));
        key(w, keyName);
        QTRY_VERIFY(!w);
        QCOMPARE(contentOf(path), content);
    }

    // Looked at from outside: the caption bar, its text and a shown arrow are on the screen.
    void captionBarOnScreen()
    {
        if (!haveTool(QStringLiteral("import")))
            MAILWICK_SKIP_MISSING("needs ImageMagick's import");
        QPointer<scheduleF> w = open(message(kMessage), QTime(10, 0));
        // Places the window at known screen coordinates, so the pixel checks below can add fixed
        // offsets to 40,60.
        w->move(40, 60);
        w->findChild<QLabel *>(QStringLiteral("nwI"))->show();
        QTRY_COMPARE(w->geometry().topLeft(), QPoint(40, 60));
        // Gives the X server time to paint before the root window is captured.
        QTest::qWait(200);
        const QImage screen = screenshot(QStringLiteral("root"));
        QVERIFY(!screen.isNull());
        // The exact bar colour is expected 3 pixels below the top edge, both near the left and at
        // x offset 240.
        const QRgb bar = qRgb(0x33, 0x44, 0x66);
        QCOMPARE(screen.pixel(40 + 30, 60 + 3), bar);
        QCOMPARE(screen.pixel(40 + 240, 60 + 3), bar);
        // The caption's letters: light pixels on the bar.
        int light = 0;
        // Counts light pixels (gray above 160) in a 130×16 area of the bar; more than 20 means
        // letters were drawn.
        for (int x = 40 + 20; x < 40 + 150; ++x)
            for (int y = 60 + 2; y < 60 + 18; ++y)
                light += qGray(screen.pixel(x, y)) > 160;
        QVERIFY2(light > 20, qPrintable(QString::number(light)));
        // The orange arrow in the top left corner.
        int orange = 0;
        // Counts orange pixels (red above 200, blue below 120) in the 16×16 corner where nwI was
        // just shown.
        for (int x = 40; x < 40 + 16; ++x)
            for (int y = 60; y < 60 + 16; ++y)
                orange += qRed(screen.pixel(x, y)) > 200 && qBlue(screen.pixel(x, y)) < 120;
        QVERIFY2(orange > 10, qPrintable(QString::number(orange)));
        close(w);
    }

    void openerMakesAnUnshownEditorForTheMessage()
    {
        // Registers the reminder openers; alarmEditor is checked to be set before it is called.
        installReminders();
        QVERIFY(windowOpeners().alarmEditor);
        const QString path = message(kMessage);
        // The opener builds the editor for the path without showing it and tags the window with
        // that same path.
        QPointer<QWidget> w = windowOpeners().alarmEditor(path, nullptr);
        auto *editor = qobject_cast<scheduleF *>(w.data());
        QVERIFY(editor);
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->messagePath(), path);
        QCOMPARE(windowTag(editor), path);
        QVERIFY(editor->width() > 0 && editor->height() > 0);
        editor->close();
        delete editor;
    }

private:
    // Increases with each message, so every test gets a fresh file name.
    int m_count = 0;

    // The byte form of the editor's own time text, used to build the expected header bytes.
    static QByteArray timeText(int h, int m) { return defaultTimeText(QTime(h, m)).toUtf8(); }

    QString message(const QByteArray &content)
    {
        return writeTestFile(temporaryRoot() + QStringLiteral("/home/messages/message_%1.MSG").arg(++m_count),
                             content);
    }

    static scheduleF *open(const QString &path, const QTime &now)
    {
        auto *w = new scheduleF(path);
        // Fixes the editor's clock at now, so computed alarm times do not depend on the real time.
        w->setClock([now] { return QDateTime(QDate(2026, 1, 1), now); });
        w->show();
        w->activateWindow();
        // Only warns here; a window that never became active shows up later as keys that did not
        // arrive.
        if (!QTest::qWaitForWindowActive(w))
            qWarning("editor not active");
        return w;
    }

    static void close(QPointer<scheduleF> &w)
    {
        if (w)
            w->close();
        // Waits until the editor has been destroyed, not just hidden.
        QTRY_VERIFY(!w);
    }

    static QString label(scheduleF *w, const char *name)
    {
        return w->findChild<QLabel *>(QLatin1String(name))->text();
    }
    static QLineEdit *entry(scheduleF *w) { return w->findChild<QLineEdit *>(QStringLiteral("alarmT")); }

    // The native window id in decimal, the form xdotool and pressKey take.
    static QString id(QWidget *w) { return QString::number(w->winId()); }

    // Real key presses through XTEST into the focused window.
    static void type(QWidget *w, const QString &text)
    {
        // Focuses the window and waits for the focus (--sync) before typing, with a 30 ms delay
        // between keys.
        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id(w),
                                            QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    static void key(QWidget *w, const QString &name) { pressKey(id(w), name); }

    static void pressMode(scheduleF *w, int presses)
    {
        for (int i = 0; i < presses; ++i) {
            // Waits for the mode to change after each press, so every press counts before the next
            // is sent.
            const int before = w->mode();
            key(w, QStringLiteral("alt+m"));
            QTRY_VERIFY(w->mode() != before);
        }
    }

    // Replaces the entry's text (selected when it has the focus) by typing.
    static void enter(scheduleF *w, const QString &text)
    {
        entry(w)->setFocus();
        // Waits until focusing has selected the whole text, so the typed text replaces it. For an
        // empty text, BackSpace deletes the selection.
        QTRY_COMPARE(entry(w)->selectedText(), entry(w)->text());
        if (text.isEmpty())
            key(w, QStringLiteral("BackSpace"));
        else
            type(w, text);
        QTRY_COMPARE(entry(w)->text(), text);
    }
};

MAILWICK_TEST_MAIN(ScheduleTest)
#include "tst_schedule.moc"
