// The modern dialog: the decisions of its opening, its fading and time-out ticked without a
// clock, and the window itself opened from a message file as a request opens it.
#include "BoxWatcher.h"
#include "HeldNotification.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "companions/animationF.h"
#include "notify/DialogKeys.h"
#include "notify/ModernFade.h"
#include "notify/ModernOpening.h"
#include "notify/WindowEffects.h"
#include "notify/transparentF.h"
#include "request/MarkRead.h"
#include "request/WholeMessage.h"
#include "request/NotificationRoad.h"
#include "platform/WindowTag.h"
#include "records/Folders.h"
#include "settings/Settings.h"
#include "windows/Twips.h"
#include "windows/WindowOpeners.h"

#include <QDir>
#include <QMouseEvent>
#include <QUrl>
#include <QScopeGuard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSet>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// The X-Face value that message(true) adds; its second line starts with a space, so it continues
// the same header field.
const QByteArray kFace =
    "3q-K#F-`q`o['=EWmoY%#78o\"lt*:4^_}P:6%.uAwK!px))69q_4XuEFmL<R,-GgL?l4lo1\n"
    " T9+o/vMW:l}Ufu_n>,aAf]t\"E`~>rX,3\"X[#B5tp{|Yv)!,#X8`d-a5uV+l4rG5DLG-w2^.F{[0P";

// Builds a raw message with an encoded subject and a second From line placed after the first;
// opensFromTheMessageFile expects the first From as the sender and the file kept byte for byte.
QByteArray message(bool withFace)
{
    QByteArray m = "From: Ana Petrovic <ana@example.org>\n"
                   "To: Marko Jovanovic <marko@example.net>\n"
                   "Subject: =?UTF-8?B?UnXFvmEgaSBtYXNsYcSNYWs=?=\n"
                   "Date: Fri, 12 Dec 2025 10:15:00 +0100\n";
    if (withFace)
        m += "X-Face: " + kFace + "\n";
    m += "From: second@example.com\n"
         "\n"
         "Body.\n";
    return m;
}

// The file each test writes and hands to the request; a successful take-over moves it into the
// messages folder, so it no longer exists afterwards.
QString incomingPath()
{
    return temporaryRoot() + QStringLiteral("/incoming/mail.eml");
}

// Stands in for the desktop's file opener.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Each URL passed to open, in the order it was received.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// The desktop's programs: a stand-in reader for mail files, or none at all.
void useDesktopPrograms(bool mailReader)
{
    const QString data = temporaryRoot() + (mailReader ? QStringLiteral("/xdg-reader") : QStringLiteral("/xdg-none"));
    QDir().mkpath(data + QStringLiteral("/applications"));
    if (mailReader) {
        writeTestFile(data + QStringLiteral("/applications/reader.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Reader\nExec=true %f\nMimeType=message/rfc822;\n");
        writeTestFile(data + QStringLiteral("/applications/mimeapps.list"),
                      "[Default Applications]\nmessage/rfc822=reader.desktop\n");
    }
    // The settings folder stays; the look-up sees only this folder.
    for (const char *name : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_DIRS"})
        qputenv(name, data.toLocal8Bit());
}

} // namespace

class ModernTest : public QObject {
    Q_OBJECT
private slots:
    // Resetting the window openers drops the recording callbacks that keysOpenTheOtherWindows and
    // tasksPlaceTheEditorWithItsArrow install, so they cannot reach the next test.
    void init()
    {
        clearSettingsAndData();
        windowOpeners() = WindowOpeners{};
    }
    // Closes every top-level window and waits until none is visible, so a window left open by a
    // failing test cannot affect the next test.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        QTRY_VERIFY(!anyVisible());
    }

    // --- Opening decisions -------------------------------------------------------------------

    void alphaLimitFromOpacity_data()
    {
        QTest::addColumn<QString>("opacity");
        QTest::addColumn<int>("alpha");
        // The limit is opacity percent of 255: 40 percent gives 0.4 × 255 = 102.
        QTest::addRow("40 percent") << "40" << 102;
        QTest::addRow("100 percent") << "100" << 255;
        QTest::addRow("10: 25.5 rounds to even 26") << "10" << 26;
        QTest::addRow("30: 76.5 rounds to even 76") << "30" << 76;
        QTest::addRow("50: 127.5 rounds to even 128") << "50" << 128;
        QTest::addRow("0") << "0" << 0;
        // Any text that is not a plain number from 0 to 100 falls back to 255, that is, full
        // opacity.
        QTest::addRow("percent sign") << "40%" << 255;
        QTest::addRow("missing") << kSettingError << 255;
        QTest::addRow("above 100") << "101" << 255;
        QTest::addRow("too large for a number") << "99999999999" << 255;
    }
    // alphaLimit turns the opacity setting text into the highest alpha that fading in reaches.
    void alphaLimitFromOpacity()
    {
        QFETCH(QString, opacity);
        QTEST(int(alphaLimit(opacity)), "alpha");
    }

    void timeOutFromSetting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        // Fractions are cut, not rounded, and anything unusable gives 0, which means no time-out;
        // "40000" is also refused.
        QTest::addRow("plain") << "10" << 10;
        QTest::addRow("fraction cut") << "3.9" << 3;
        QTest::addRow("missing") << kSettingError << 0;
        QTest::addRow("negative") << "-5" << 0;
        QTest::addRow("beyond 16 bits") << "40000" << 0;
    }
    void timeOutFromSetting()
    {
        QFETCH(QString, text);
        QTEST(int(timeOutSeconds(text)), "seconds");
    }

    // All rows use the same sender, recipient and padded subject; each criterion picks a different
    // part of them, and the subject is trimmed of its spaces.
    void autoSkinCandidates_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QString>("name");
        QTest::addRow("0 sender's name") << "0" << 0 << "Ann Smith";
        QTest::addRow("1 sender's address") << "1" << 1 << "ann@example.org";
        QTest::addRow("2 sender's domain") << "2" << 2 << "example.org";
        QTest::addRow("3 subject trimmed") << "3" << 3 << "Lunch";
        QTest::addRow("4 recipients' name") << "4" << 4 << "Bob";
        QTest::addRow("5 recipients' address") << "5" << 5 << "bob@example.net";
        QTest::addRow("6 recipients' domain") << "6" << 6 << "example.net";
        // Criterion 7 is reported as 7 with the name "-", whereas a missing setting gives -1.
        QTest::addRow("7 no candidate") << "7" << 7 << "-";
        QTest::addRow("-1 off") << "-1" << -1 << "-";
        QTest::addRow("missing") << kSettingError << -1 << "-";
    }
    void autoSkinCandidates()
    {
        QFETCH(QString, setting);
        const AutoSkin skin = autoSkin(setting, QStringLiteral("Ann Smith <ann@example.org>"),
                                       QStringLiteral("Bob <bob@example.net>"),
                                       QStringLiteral("  Lunch "));
        QTEST(int(skin.criterion), "criterion");
        QTEST(skin.name, "name");
    }

    void autoSkinOfABlankSubjectIsDash()
    {
        // A subject that is empty once trimmed also gives "-".
        QCOMPARE(autoSkin(QStringLiteral("3"), {}, {}, QStringLiteral("   ")).name, QStringLiteral("-"));
    }

    void shownFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // shownField puts the placeholder in place of empty text and cuts anything over 40
        // characters to 40 plus "...".
        QTest::addRow("empty gets the placeholder") << "" << "[none]";
        QTest::addRow("40 characters unchanged") << QString(40, QLatin1Char('a')) << QString(40, QLatin1Char('a'));
        QTest::addRow("41 characters cut") << QString(41, QLatin1Char('a'))
                                           << QString(40, QLatin1Char('a')) + "...";
        QTest::addRow("base64 encoded word") << "=?UTF-8?B?UnXFvmEgaSBtYXNsYcSNYWs=?="
                                             << QString::fromUtf8("Ruža i maslačak");
        QTest::addRow("quoted-printable Latin-1") << "=?iso-8859-1?Q?Caf=E9_cr=E8me?="
                                                  << QString::fromUtf8("Café crème");
        QTest::addRow("not an encoded word stays") << "=?bogus" << "=?bogus";
        // Decoded first, so a long raw word is not cut in its middle.
        QTest::addRow("decoded before the limit")
            << "=?UTF-8?B?" + QString::fromLatin1(QString(30, QLatin1Char('x')).toUtf8().toBase64()) + "?="
            << QString(30, QLatin1Char('x'));
    }
    void shownFields()
    {
        QFETCH(QString, text);
        QTEST(shownField(text, QStringLiteral("[none]")), "shown");
    }

    void styleBorderAndColour()
    {
        // Only "0" gives the flat style; a missing or unknown value gives beveled.
        QCOMPARE(windowStyle(kSettingError), ModernStyle::Beveled);
        QCOMPARE(windowStyle(QStringLiteral("0")), ModernStyle::Flat);
        QCOMPARE(windowStyle(QStringLiteral("x")), ModernStyle::Beveled);
        // Only "1" shows the border; 0, -1 and a missing setting all hide it.
        QVERIFY(!borderVisible(kSettingError));
        QVERIFY(!borderVisible(QStringLiteral("0")));
        QVERIFY(!borderVisible(QStringLiteral("-1")));
        QVERIFY(borderVisible(QStringLiteral("1")));
        // Low byte red, as the options dialog stores it.
        QCOMPARE(backgroundColor(QStringLiteral("&H8080FF")), std::optional(QColor(0xFF, 0x80, 0x80)));
        // A trailing & is accepted: FF in the third byte is blue.
        QCOMPARE(backgroundColor(QStringLiteral("&HFF0000&")), std::optional(QColor(0, 0, 0xFF)));
        // A plain decimal also works: 255 sets only the low byte, so the colour is red.
        QCOMPARE(backgroundColor(QStringLiteral("255")), std::optional(QColor(0xFF, 0, 0)));
        QCOMPARE(backgroundColor(QStringLiteral("blue")), std::nullopt);
        // A value above 24 bits is refused, except the high-bit form on the next check, which
        // stands for a system colour and resolves to the palette's tool-tip base.
        QCOMPARE(backgroundColor(QStringLiteral("&H1000000")), std::nullopt);
        QCOMPARE(backgroundColor(QStringLiteral("&H80000018")),
                 std::optional(QGuiApplication::palette().color(QPalette::ToolTipBase)));
    }

    void buttonPictures_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("resource");
        // Beveled pictures carry a "3D_" part and their own "DOWN" picture for a pressed button.
        QTest::addRow("beveled normal") << 1 << int(ButtonState::Normal) << "CLOSE_3D_NORMAL";
        QTest::addRow("beveled over") << 1 << int(ButtonState::Over) << "CLOSE_3D_OVER";
        QTest::addRow("beveled pressed") << 1 << int(ButtonState::Pressed) << "CLOSE_3D_DOWN";
        QTest::addRow("flat normal") << 0 << int(ButtonState::Normal) << "CLOSE_NORMAL";
        // Flat buttons share one BUTTON_OVER picture for the pointer and fall back to their NORMAL
        // picture when pressed.
        QTest::addRow("flat over is shared") << 0 << int(ButtonState::Over) << "BUTTON_OVER";
        QTest::addRow("flat pressed has no picture of its own") << 0 << int(ButtonState::Pressed) << "CLOSE_NORMAL";
    }
    void buttonPictures()
    {
        QFETCH(int, style);
        QFETCH(int, state);
        QFETCH(QString, resource);
        // The file name is ":/pictures/modern/" + word + "_" + state part + ".png", with the word
        // "CLOSE" here.
        QCOMPARE(buttonPicture(QStringLiteral("CLOSE"), ButtonState(state), style == 1 ? ModernStyle::Beveled : ModernStyle::Flat),
                 QStringLiteral(":/pictures/modern/") + resource + QStringLiteral(".png"));
    }

    void alarmEditorBesideTheDialog_data()
    {
        QTest::addColumn<QPoint>("dialog");
        QTest::addColumn<QPoint>("editor");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QRect>("screen");
        // Screen 19200 by 14400, dialog 4935 by 1110, editor 3000 by 2000.
        QTest::addRow("upper left: right and below") << QPoint(100, 100) << QPoint(5035, 1210) << "nwI" << QRect(0, 0, 19200, 14400);
        // The dialog sits in the lower half, so the editor goes above it: its top is 12000 − 2000
        // = 10000, and its left is still 100 + 4935 = 5035.
        QTest::addRow("lower left: right and above") << QPoint(100, 12000) << QPoint(5035, 10000) << "swI" << QRect(0, 0, 19200, 14400);
        // The dialog touches the right edge (14265 + 4935 = 19200), so the editor goes to its left
        // at 14265 − 3000 = 11265 and below it at 0 + 1110.
        QTest::addRow("upper right: left and below") << QPoint(14265, 0) << QPoint(11265, 1110) << "neI" << QRect(0, 0, 19200, 14400);
        // Lower right: left at 14265 − 3000 and top at 12490 − 2000 = 10490.
        QTest::addRow("lower right: left and above") << QPoint(14265, 12490) << QPoint(11265, 10490) << "seI" << QRect(0, 0, 19200, 14400);
        // A screen right of and below another: its middle is its origin plus half its size.
        QTest::addRow("right screen, its upper left") << QPoint(29000, 16300) << QPoint(33935, 17410) << "nwI"
                                                      << QRect(28800, 16200, 19200, 14400);
        // This dialog's right and bottom edges are 43065 + 4935 = 48000 and 28690 + 1110 = 29800,
        // the second screen's own corner, so it counts as lower right against that screen's middle
        // at (38400, 23400).
        QTest::addRow("right screen, its lower right") << QPoint(43065, 28690) << QPoint(40065, 26690) << "seI"
                                                       << QRect(28800, 16200, 19200, 14400);
        // A dialog at exactly 9600, 7200 is treated as right and lower, so the editor goes left
        // and above with the south-east arrow.
        QTest::addRow("exactly in the middle counts as right half") << QPoint(9600, 7200) << QPoint(6600, 5200) << "seI" << QRect(0, 0, 19200, 14400);
        // A work area smaller than the screen (a panel above, a dock on the left): the editor
        // stays inside it.
        QTest::addRow("kept below a top panel") << QPoint(14265, 450) << QPoint(11265, 1560) << "neI" << QRect(0, 450, 19200, 13950);
        // The editor's left is the dialog's right edge, 900 + 4935 = 5835, which keeps it clear of
        // the dock.
        QTest::addRow("pushed right of a dock") << QPoint(900, 12000) << QPoint(5835, 10000) << "swI" << QRect(900, 0, 18300, 14400);
        // Below the dialog the editor would end at 1500 + 1110 + 2000 = 4610, past the work area's
        // 4000, so it moves up to 4000 − 2000 = 2000.
        QTest::addRow("a low work area: moved up into it") << QPoint(100, 1500) << QPoint(5035, 2000) << "nwI" << QRect(0, 0, 19200, 4000);
        // Right of the dialog the editor would end at 5035 + 3000 = 8035, past 7000, so it moves
        // left to 7000 − 3000 = 4000.
        QTest::addRow("a narrow work area: moved left into it") << QPoint(100, 100) << QPoint(4000, 1210) << "nwI" << QRect(0, 0, 7000, 14400);
    }
    void alarmEditorBesideTheDialog()
    {
        QFETCH(QPoint, dialog);
        QFETCH(QPoint, editor);
        QFETCH(QString, arrow);
        QFETCH(QRect, screen);
        // Sizes are in twips: a 4935 by 1110 dialog and a 3000 by 2000 editor.
        const EditorPlacement p = alarmEditorPlacement(dialog.x(), dialog.y(), 4935, 1110, 3000, 2000, screen);
        QCOMPARE(QPoint(p.left, p.top), editor);
        QCOMPARE(p.arrow, arrow);
    }

    void keyMap_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // A row without a command expects dialogKey to return nothing.
        QTest::addColumn<int>("command"); // -1: none
        const int alt = Qt::AltModifier;
        QTest::addRow("F1") << int(Qt::Key_F1) << 0 << int(DialogCommand::About);
        QTest::addRow("Shift+F1 too") << int(Qt::Key_F1) << int(Qt::ShiftModifier) << int(DialogCommand::About);
        // Alt is required, Shift may come with it (Alt+Shift+H still hides), and Ctrl or a bare
        // key gives nothing.
        QTest::addRow("Alt+X closes") << int(Qt::Key_X) << alt << int(DialogCommand::Close);
        QTest::addRow("Alt+Shift+H hides") << int(Qt::Key_H) << (alt | int(Qt::ShiftModifier)) << int(DialogCommand::Hide);
        QTest::addRow("Alt+T the alarm editor") << int(Qt::Key_T) << alt << int(DialogCommand::AlarmEditor);
        QTest::addRow("Alt+M marks as read") << int(Qt::Key_M) << alt << int(DialogCommand::MarkRead);
        QTest::addRow("Alt+R stays the report") << int(Qt::Key_R) << alt << int(DialogCommand::Report);
        QTest::addRow("X alone is nothing") << int(Qt::Key_X) << 0 << -1;
        QTest::addRow("Ctrl+X is nothing") << int(Qt::Key_X) << int(Qt::ControlModifier) << -1;
        QTest::addRow("Alt+Q is nothing") << int(Qt::Key_Q) << alt << -1;
    }
    void keyMap()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const std::optional<DialogCommand> command = dialogKey(key, Qt::KeyboardModifiers(modifiers));
        QTEST(command ? int(*command) : -1, "command");
    }

    // --- Fading and time-out, ticked --------------------------------------------------------

    void fadeInStopsAtTheLimit_data()
    {
        QTest::addColumn<int>("alphaMax");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("stopsAt");
        // Fading in adds 3 per tick: 255 / 3 = 85 ticks and 102 / 3 = 34 ticks.
        QTest::addRow("full") << 255 << 85 << 255;
        QTest::addRow("40 percent") << 102 << 34 << 102;
        // A limit that is not a multiple of 3 is passed by one step: 9 ticks give 27.
        QTest::addRow("26: the next multiple of 3") << 26 << 9 << 27;
        // Even a limit of 0 takes one tick, which leaves alpha at 3.
        QTest::addRow("0: all but invisible") << 0 << 1 << 3;
    }
    void fadeInStopsAtTheLimit()
    {
        QFETCH(int, alphaMax);
        QFETCH(int, ticks);
        QFETCH(int, stopsAt);
        // The second argument is the time-out in seconds; 0 means no time-out.
        ModernFade fade(qint16(alphaMax), 0);
        int n = 0;
        // The 1000-tick bound ends the loop if the fade never stops.
        while (fade.fadeTimerOn() && n < 1000) {
            QVERIFY(!fade.tick().close);
            ++n;
        }
        QCOMPARE(n, ticks);
        QCOMPARE(int(fade.alpha()), stopsAt);
        // Without a time-out nothing more happens.
        QVERIFY(!fade.timeOutTimerOn());
        for (int s = 0; s < 100; ++s)
            fade.secondTick();
        QVERIFY(!fade.fadeTimerOn());
        QVERIFY(!fade.fadingOut());
    }

    void timeOutFadesOutAndCloses()
    {
        // With a 10-second time-out, the first nine seconds after fading in keep the dialog shown
        // and the tenth starts the fade out.
        ModernFade fade(255, 10);
        while (fade.fadeTimerOn())
            fade.tick();
        for (int s = 1; s < 10; ++s) {
            fade.secondTick();
            QVERIFY2(!fade.fadingOut(), qPrintable(QString::number(s)));
        }
        fade.secondTick();
        QVERIFY(fade.fadingOut());
        QVERIFY(fade.fadeTimerOn());
        int ticks = 0;
        ModernFade::Step step;
        do {
            step = fade.tick();
            ++ticks;
        } while (!step.close && ticks < 1000);
        QVERIFY(step.close);
        QCOMPARE(ticks, 85); // about 4.3 seconds at 50 ms
        QCOMPARE(int(step.alpha), 0);
    }

    void timeOutWhileStillFadingIn()
    {
        // Ten ticks bring alpha to 10 × 3 = 30 before the one-second time-out starts fading out.
        ModernFade fade(255, 1);
        for (int i = 0; i < 10; ++i)
            fade.tick();
        fade.secondTick();
        int ticks = 0;
        // Going down from 30 takes 30 / 3 = 10 ticks, and the last tick, which closes, is not
        // counted in the loop.
        while (!fade.tick().close && ticks < 1000)
            ++ticks;
        QCOMPARE(ticks + 1, 10); // down again from 30
    }

    // The pointer on the dialog: (seconds shown before it came, fade ticks while it rests,
    // seconds while it rests). Then it leaves and the whole time-out runs again.
    void pointerHoldsTheTimeOut_data()
    {
        QTest::addColumn<int>("secondsBefore");
        QTest::addColumn<int>("ticksWhileFading");
        QTest::addColumn<int>("alphaWhenItCame");
        // Three of the five seconds pass, so the dialog is still fully shown and not yet fading.
        QTest::addRow("shown, counting") << 3 << 0 << 255;
        // After five seconds the fade out begins, and 80 ticks take alpha to 255 − 80 × 3 = 15; a
        // single tick gives 252.
        QTest::addRow("fading out, nearly gone") << 5 << 80 << 15;
        QTest::addRow("fading out, just begun") << 5 << 1 << 252;
    }
    void pointerHoldsTheTimeOut()
    {
        QFETCH(int, secondsBefore);
        QFETCH(int, ticksWhileFading);
        QFETCH(int, alphaWhenItCame);
        // The time-out is 5 seconds.
        ModernFade fade(255, 5);
        while (fade.fadeTimerOn())
            fade.tick();
        for (int s = 0; s < secondsBefore; ++s)
            fade.secondTick();
        for (int t = 0; t < ticksWhileFading; ++t)
            QVERIFY(!fade.tick().close);
        QCOMPARE(int(fade.alpha()), alphaWhenItCame);

        // The pointer stops the fade out, even one that is nearly gone, and fades the dialog back
        // in.
        fade.pointerEntered();
        QVERIFY(!fade.fadingOut());
        // Back to full opacity, never closing, however long the pointer rests.
        int ticks = 0;
        while (fade.fadeTimerOn() && ticks < 1000) {
            QVERIFY(!fade.tick().close);
            ++ticks;
        }
        QCOMPARE(int(fade.alpha()), 255);
        for (int s = 0; s < 600; ++s)
            fade.secondTick();
        QVERIFY(!fade.fadingOut());
        QVERIFY(!fade.fadeTimerOn());

        // Leaving starts the whole count again.
        fade.pointerLeft();
        // After pointerLeft, seconds one to four keep the dialog shown, and the fifth starts the
        // fade, which takes 85 ticks from 255 down to 0.
        for (int s = 1; s < 5; ++s) {
            fade.secondTick();
            QVERIFY2(!fade.fadingOut(), qPrintable(QString::number(s)));
        }
        fade.secondTick();
        QVERIFY(fade.fadingOut());
        ticks = 0;
        while (!fade.tick().close && ticks < 1000)
            ++ticks;
        QCOMPARE(ticks + 1, 85);
    }

    void pointerWithoutTimeOutChangesNothing()
    {
        // With no time-out, pointer events start no timer, and the dialog stays at its limit of
        // 102.
        ModernFade fade(102, 0);
        while (fade.fadeTimerOn())
            fade.tick();
        fade.pointerEntered();
        QVERIFY(!fade.fadeTimerOn());
        fade.pointerLeft();
        for (int s = 0; s < 100; ++s)
            fade.secondTick();
        QVERIFY(!fade.fadingOut());
        QCOMPARE(int(fade.alpha()), 102);
    }

    void opacityRange()
    {
        // setOpacity maps 0 to 255 onto window opacity from 0 to 1, so 102 gives 0.4; values
        // outside the range are refused and the last opacity is kept.
        QWidget w;
        QCOMPARE(setOpacity(&w, 255), int(OpacityDone));
        QCOMPARE(w.windowOpacity(), 1.0);
        QCOMPARE(setOpacity(&w, 102), int(OpacityDone));
        QCOMPARE(setOpacity(&w, 256), int(OpacityOutOfRange));
        QCOMPARE(setOpacity(&w, -3), int(OpacityOutOfRange));
        QCOMPARE(w.windowOpacity(), 0.4);
    }

    void glassTintIsAnAndWithBlueByDefault()
    {
        QImage white(4, 4, QImage::Format_RGB32);
        white.fill(Qt::white);
        // An invalid colour and tintColor(0) both tint with blue 200, so white ANDed with it gives
        // (0, 0, 200).
        QCOMPARE(andTint(white, QColor()).pixelColor(1, 1), QColor(0, 0, 200));
        QCOMPARE(andTint(white, tintColor(0)).pixelColor(1, 1), QColor(0, 0, 200));
        QImage grey(4, 4, QImage::Format_RGB32);
        grey.fill(QColor(0x0F, 0xF0, 0xFF));
        // Per channel: 0x0F & 0xFF = 0x0F, 0xF0 & 0x3C = 0x30, 0xFF & 0x81 = 0x81.
        QCOMPARE(andTint(grey, QColor(0xFF, 0x3C, 0x81)).pixelColor(0, 0), QColor(0x0F, 0x30, 0x81));
    }

    // --- The window ---------------------------------------------------------------------------

    void opensFromTheMessageFile()
    {
        // The first message taken over is named message_1 with the MSG extension.
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        QCOMPARE(w->windowTitle(), QStringLiteral("E-Mailwick"));
        // At 15 twips per pixel, the 4935 by 1110 twip dialog is 329 by 74 pixels.
        QCOMPARE(w->size(), QSize(329, 74));
        QCOMPARE(label(w, "senderL")->text(), QStringLiteral("Ana Petrovic <ana@example.org>"));
        QCOMPARE(label(w, "subjectL")->text(), QString::fromUtf8("Ruža i maslačak"));
        QCOMPARE(label(w, "recipientsL")->text(), QStringLiteral("Marko Jovanovic <marko@example.net>"));
        QCOMPARE(label(w, "senderL")->geometry(), QRect(48, 16, 257, 13));
        QCOMPARE(label(w, "subjectL")->height(), 13);
        // Taken over into the messages folder, and the tag follows it.
        const QString kept = messagesFolder() + QStringLiteral("message_1.MSG");
        QCOMPARE(w->view().messagePath, kept);
        QCOMPARE(windowTag(w), kept);
        QVERIFY(!QFile::exists(incomingPath()));
        QCOMPARE(contentOf(kept), message(false)); // raw header text kept in the file
        // Two buttons hidden, five shown with their tool tips.
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("taskP"))->isHidden());
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("colorsP"))->isHidden());
        for (const char *name : {"closeP", "hideP", "reportP", "optionsP", "animateP"})
            QVERIFY(w->findChild<QWidget *>(QLatin1String(name))->isVisible());
        // The picture where the layout puts it; the pointer's target around it.
        QCOMPARE(w->findChild<PictureButton *>(QStringLiteral("closeP"))->pictureRect(), QRect(312, 8, 7, 7));
        // The 7 by 7 picture sits 4 pixels inside its 15 by 15 target on every side: 308 + 4 =
        // 312, 4 + 4 = 8, and 15 − 7 = 8.
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("closeP"))->geometry(), QRect(308, 4, 15, 15));
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("hideP"))->toolTip(), QStringLiteral("Hide / Add to Report"));
        QCOMPARE(label(w, "subjectL")->toolTip(), QStringLiteral("You've got mail!"));
        QVERIFY(label(w, "slikaI")->toolTip().startsWith(QStringLiteral("Arrival Time: ")));
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("animateP"))->isEnabled());
        // The date is nowhere in the window.
        for (QLabel *l : w->findChildren<QLabel *>())
            QVERIFY(!l->text().contains(QStringLiteral("2025")));
        // The date is kept in the view even though no label shows it.
        QCOMPARE(w->view().date, QStringLiteral("Fri, 12 Dec 2025 10:15:00 +0100"));
    }

    // Mail programs fold an encoded sender or subject over several lines: the dialog shows the
    // whole name and subject, not the fragment on the first line.
    void foldedFieldsShowWhole()
    {
        // Each continuation line begins with a space or a tab, and both fields are split across
        // encoded words.
        writeTestFile(incomingPath(),
                      "From: =?UTF-8?B?0JDQu9C10LrRgdCw0L3QtNGA0LAg0JrQvtC90YHRgtCw0L0=?=\n"
                      " =?UTF-8?B?0YLQuNC90L7QstC90LAg0KDQvtC20LTQtdGB0YLQstC10L3RgdC60LDRjw==?=\n"
                      " <alexandra@example.org>\n"
                      "Subject: =?UTF-8?B?16nXnNeV150g15zXm9eV15zXnQ==?=\n"
                      "\t=?UTF-8?B?INee15Qg16nXnNeV157Xmi4=?=\n"
                      "To: bob@example.net\n\n");
        QPointer<transparentF> w = open({});
        // Only the start of the sender is checked, because the address follows the name.
        QVERIFY(label(w, "senderL")->accessibleName().startsWith(QString::fromUtf8("Александра Константиновна Рождественская")));
        QCOMPARE(label(w, "subjectL")->accessibleName(), QString::fromUtf8("שלום לכולם מה שלומך."));
    }

    // Capitals and Cyrillic are wider than the 40-character cut allows for: each line is cut
    // by width with an ellipsis, the subject stays clear of the buttons, and the whole text
    // is in the tool tip and the accessible name. Short texts stay as they are.
    void longTextsAreCutByWidth_data()
    {
        QTest::addColumn<QString>("od");
        QTest::addColumn<QString>("predmet");
        QTest::addColumn<bool>("cut");
        // Forty characters pass the 40-character cut, so only the width check can shorten these;
        // that shortening ends in the single ellipsis character U+2026, not in "...".
        QTest::addRow("capitals") << QString(40, QLatin1Char('W')) << QString(40, QLatin1Char('M')) << true;
        QTest::addRow("cyrillic") << QString(40, QChar(0x0416)) << QString(40, QChar(0x0429)) << true;
        QTest::addRow("short") << QStringLiteral("Ann <ann@example.org>") << QStringLiteral("Lunch") << false;
    }
    void longTextsAreCutByWidth()
    {
        QFETCH(QString, od);
        QFETCH(QString, predmet);
        QFETCH(bool, cut);
        writeTestFile(incomingPath(), "From: file@example.org\n\n");
        // The request's fields override whatever the file's headers say.
        QPointer<transparentF> w = open({}, [&](RequestFields &d) {
            d.sender = od;
            d.subject = predmet;
            d.recipients = od;
        });
        const QWidget *closeP = w->findChild<QWidget *>(QStringLiteral("closeP"));
        const QWidget *animateP = w->findChild<QWidget *>(QStringLiteral("animateP"));
        for (const char *name : {"senderL", "subjectL", "recipientsL"}) {
            QLabel *l = label(w, name);
            // The subject label is compared with predmet; the sender and recipient labels are
            // compared with od.
            const QString full = QLatin1String(name) == QLatin1String("subjectL") ? predmet : od;
            QCOMPARE(l->text().endsWith(QChar(0x2026)), cut);
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), name);
            QVERIFY2(l->geometry().right() < closeP->geometry().left(), name);
            QVERIFY2(!l->geometry().intersects(animateP->geometry()), name);
            QCOMPARE(l->accessibleName(), full);
            if (QLatin1String(name) == QLatin1String("subjectL"))
                QCOMPARE(l->toolTip(), cut ? QStringLiteral("You've got mail!\n") + full : QStringLiteral("You've got mail!"));
            else
                QCOMPARE(l->toolTip(), cut ? full : QString());
        }
    }

    void requestFieldsWinAndPlaceholdersFill()
    {
        // The sender comes from the request; the 41-character subject is cut by count to 40 plus
        // "..."; and since neither the request nor the file gives recipients or a date, their
        // placeholders show.
        writeTestFile(incomingPath(), "From: file@example.org\nSubject: from the file\n\n");
        QPointer<transparentF> w = open({}, [](RequestFields &d) {
            d.sender = QStringLiteral("Command Line <cl@example.org>");
            d.subject = QString(41, QLatin1Char('s'));
        });
        QCOMPARE(label(w, "senderL")->text(), QStringLiteral("Command Line <cl@example.org>"));
        QCOMPARE(label(w, "subjectL")->text(), QString(40, QLatin1Char('s')) + QStringLiteral("..."));
        QCOMPARE(label(w, "recipientsL")->text(), QStringLiteral("[recipients not specified]"));
        QCOMPARE(w->view().date, QStringLiteral("[no date]"));
    }

    void faceMovesTheLabelsAndShowsTheFace()
    {
        writeTestFile(incomingPath(), message(true));
        QPointer<transparentF> w = open({});
        // A face moves the sender line right, so it starts at 848 twips and is 3727 twips wide,
        // instead of the 48 pixel left of a message without a face.
        QCOMPARE(label(w, "senderL")->geometry(),
                 QRect(twipsToPixels(848), 16, twipsToPixels(3727), 13));
        const QStringList faces = filesIn(facesFolder());
        // The face is saved as a bitmap named after the message file and removed whenever the
        // dialog closes.
        QCOMPARE(faces, QStringList{QStringLiteral("message_1.bmp")});
        QVERIFY(!w->view().face.isNull());
        QLabel *slika = label(w, "slikaI");
        QCOMPARE(slika->pixmap().size(), QSize(48, 48));
        // The face label is 48 by 48 pixels, at 40, 200 twips.
        QCOMPARE(slika->pos(), QPoint(twipsToPixels(40), twipsToPixels(200)));
        QCOMPARE(slika->pixmap().toImage(), QImage(facesFolder() + faces.first()).convertToFormat(slika->pixmap().toImage().format()));
    }

    // Every way of closing: the face picture always goes; the message file only when the user
    // closes it.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        // When alreadyKept is set, the request points straight at a file in the messages folder,
        // so there is no take-over.
        QTest::addColumn<bool>("alreadyKept"); // re-notified from the report, or an alarm
        QTest::addColumn<bool>("kept");
        QTest::addRow("close button") << "closeP" << false << false;
        QTest::addRow("hide button") << "hideP" << false << true;
        QTest::addRow("Alt+X typed") << "alt+x" << false << false;
        QTest::addRow("Alt+H typed") << "alt+h" << false << true;
        // Nobody read it: a time-out keeps it for the report, as Hide does.
        QTest::addRow("time-out") << "timeout" << false << true;
        QTest::addRow("closed by the report") << "close()" << false << false;
        QTest::addRow("kept message: time-out") << "timeout" << true << true;
        QTest::addRow("kept message: close button") << "closeP" << true << false;
        QTest::addRow("kept message: hide button") << "hideP" << true << true;
    }
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(bool, alreadyKept);
        QFETCH(bool, kept);
        if (how.startsWith(QLatin1String("alt")) && !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs xdotool");
        // A two-second time-out keeps the timeout path short.
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("2")));
        const QString keptPath = messagesFolder() + QStringLiteral("message_1.MSG");
        writeTestFile(alreadyKept ? keptPath : incomingPath(), message(true));
        QPointer<transparentF> w = open({}, [&](RequestFields &d) {
            if (alreadyKept)
                d.messagePath = keptPath;
        });
        const QString path = w->view().messagePath;
        QVERIFY(QFile::exists(path));
        QCOMPARE(filesIn(facesFolder()).size(), 1);
        if (how.endsWith(QLatin1Char('P'))) {
            auto *button = w->findChild<QWidget *>(how);
            // Pressed at (3, 3) and released at (20, 20), outside the 15 by 15 button.
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(3, 3));
            // Let go outside the button: the release still belongs to it.
            QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
        } else if (how.startsWith(QLatin1String("alt"))) {
            QVERIFY(QTest::qWaitForWindowExposed(w));
            pressKey(QString::number(w->winId()), how);
        } else if (how == QLatin1String("timeout")) {
            // Finishes fading in; the first second leaves the dialog visible, and the second
            // starts the fade out, since the time-out is 2.
            while (w && w->fade().fadeTimerOn())
                w->fadeTick();
            w->secondTick();
            QVERIFY(w->isVisible());
            w->secondTick();
            QVERIFY(w->fade().fadingOut());
            // 200 ticks are more than the 85 a fade out needs, and the loop stops once the
            // QPointer clears.
            for (int i = 0; i < 200 && w; ++i)
                w->fadeTick();
        } else {
            w->close();
        }
        // The QPointer becomes null once the dialog is deleted, which shows that every way of
        // closing destroys it.
        QTRY_VERIFY(!w);
        QCOMPARE(QFile::exists(path), kept);
        QVERIFY(filesIn(facesFolder()).isEmpty());
    }

    // Mark as Read, by its key or the dialog's menu, only where the origin can be marked: it
    // closes the dialog keeping the copy, or says why it could not and leaves it open.
    void markAsRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("origin"); // -1: none
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("offered");
        // An origin of -1 leaves request.origin unset, as for a filter's message; only a maildir
        // origin offers Mark as Read.
        const int maildir = int(MailOrigin::Kind::Maildir);
        const int mbox = int(MailOrigin::Kind::Mbox);
        QTest::addRow("Alt+M typed") << "alt+m" << maildir << true << true;
        QTest::addRow("the menu's entry") << "menu" << maildir << true << true;
        QTest::addRow("Alt+M that fails") << "alt+m" << maildir << false << true;
        QTest::addRow("the menu's entry that fails") << "menu" << maildir << false << true;
        QTest::addRow("an mbox: Alt+M") << "alt+m" << mbox << true << false;
        QTest::addRow("an mbox: no menu") << "menu" << mbox << true << false;
        QTest::addRow("a filter's message: no menu") << "menu" << -1 << true << false;
    }
    void markAsRead()
    {
        QFETCH(QString, how);
        QFETCH(int, origin);
        QFETCH(bool, succeeds);
        QFETCH(bool, offered);
        if (how.startsWith(QLatin1String("alt")) && !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs xdotool");
        QStringList asked;
        // One recording handler is registered for both kinds: it keeps the asked path, always sets
        // the same problem text, and returns the row's result.
        for (const MailOrigin::Kind kind : {MailOrigin::Kind::Maildir, MailOrigin::Kind::Mbox})
            setMarkRead(kind, [&](const MailOrigin &o, QString *problem) {
                asked.append(o.path);
                *problem = QStringLiteral("the file is gone");
                return succeeds;
            });
        // Unregisters both handlers even when a check fails, so no later test calls a handler that
        // refers to this test's variables.
        const auto unregister = qScopeGuard([] {
            setMarkRead(MailOrigin::Kind::Maildir, {});
            setMarkRead(MailOrigin::Kind::Mbox, {});
        });
        writeTestFile(incomingPath(), message(false));
        Request request = requestForFile(incomingPath());
        if (origin >= 0) {
            MailOrigin where;
            where.kind = MailOrigin::Kind(origin);
            where.path = QStringLiteral("/home/ann/Maildir/new/1.M1P1.host");
            request.origin = where;
        }
        // openHeld waits until the take-over is done, so the kept copy's path is already known.
        QPointer<transparentF> w = qobject_cast<transparentF *>(openHeld(request));
        QVERIFY(w);
        const QString copy = w->view().messagePath;
        QCOMPARE(bool(w->view().markRead), offered);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (how == QLatin1String("menu")) {
            QStringList entries; // of the menu shown, if one is
            // Sending the context menu event runs the menu in a nested loop; this zero-delay timer
            // fires inside it, records the entries and presses M. When no menu opens, entries
            // stays empty.
            QTimer::singleShot(0, [&] {
                if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                    for (const QAction *action : menu->actions())
                        entries.append(action->text());
                    QTest::keyClick(menu, Qt::Key_M);
                }
            });
            // The menu is asked for on the sender label, at a point inside the dialog.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 30), w->mapToGlobal(QPoint(30, 30)));
            QApplication::sendEvent(label(w, "senderL"), &event);
            QCOMPARE(entries, offered ? QStringList{QStringLiteral("&Mark as Read")} : QStringList());
        } else {
            pressKey(QString::number(w->winId()), how);
        }
        // Success closes the dialog but keeps the copy, and the origin is asked exactly once with
        // its path.
        if (offered && succeeds) {
            QTRY_VERIFY(!w);
            QVERIFY(QFile::exists(copy));
            QCOMPARE(asked, QStringList{QStringLiteral("/home/ann/Maildir/new/1.M1P1.host")});
            return;
        }
        if (offered) {
            QWidget *box = nullptr;
            // On failure, a box named notMarkedBox shows the handler's problem text inside a fixed
            // sentence, and the dialog stays open.
            QTRY_VERIFY((box = topLevel(QStringLiteral("notMarkedBox"))));
            QCOMPARE(qobject_cast<QMessageBox *>(box)->text(),
                     QStringLiteral("This message could not be marked as read: the file is gone."));
            box->close();
        } else {
            // When nothing is offered, after a short wait the dialog must still be open and the
            // handler must not have been called.
            QTest::qWait(200);
        }
        QVERIFY(w);
        QCOMPARE(asked.size(), offered ? 1 : 0);
        QVERIFY(QFile::exists(copy));
    }

    // The file a dialog showed was deleted elsewhere (the report of another process) and a
    // new message took the freed name: closing the dialog, by the user or by its time-out,
    // leaves the new message alone.
    void closeSparesAMessageThatTookItsName_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("close button") << "closeP";
        QTest::addRow("Alt+X typed") << "alt+x";
        QTest::addRow("time-out") << "timeout";
    }
    void closeSparesAMessageThatTookItsName()
    {
        QFETCH(QString, how);
        if (how.startsWith(QLatin1String("alt")) && !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs xdotool");
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("2")));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        const QString path = w->view().messagePath;
        QCOMPARE(path, messagesFolder() + QStringLiteral("message_1.MSG"));
        // Removing the file and writing a different message under the same name gives a file that
        // the dialog did not open.
        QVERIFY(QFile::remove(path));
        writeTestFile(path, "From: Cy <cy@example.org>\nSubject: new\n\nUnread\n");

        if (how == QLatin1String("closeP")) {
            auto *button = w->findChild<QWidget *>(how);
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
        } else if (how.startsWith(QLatin1String("alt"))) {
            QVERIFY(QTest::qWaitForWindowExposed(w));
            pressKey(QString::number(w->winId()), how);
        } else {
            // Time-out path: fading in completes, two seconds reach the 2-second time-out, and the
            // fade-out ticks close the dialog.
            while (w && w->fade().fadeTimerOn())
                w->fadeTick();
            w->secondTick();
            w->secondTick();
            for (int i = 0; i < 200 && w; ++i)
                w->fadeTick();
        }
        QTRY_VERIFY(!w);
        // The new message's content is still intact after the close.
        QCOMPARE(contentOf(path), QByteArray("From: Cy <cy@example.org>\nSubject: new\n\nUnread\n"));
    }

    // The take-over failed at opening (here: an extension too long for a file name; a full
    // disk alike). Hide tries again; a message that still cannot be kept is not dropped
    // without a word: the user is told where its file is, and the file stays there.
    void hideAfterAFailedTakeOver_data()
    {
        QTest::addColumn<bool>("mendedMeanwhile");
        QTest::addRow("kept on the second try") << true;
        QTest::addRow("still not kept: the dialog says where it is") << false;
    }
    void hideAfterAFailedTakeOver()
    {
        QFETCH(bool, mendedMeanwhile);
        // A 300-character extension makes the kept name invalid, so the take-over fails and the
        // dialog keeps showing the incoming file.
        QVERIFY(writeSetting(setting::MessageFileExtension, QString(300, QLatin1Char('x'))));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        QCOMPARE(w->view().messagePath, incomingPath());
        QVERIFY(filesIn(messagesFolder()).isEmpty());
        // The mended case sets a short extension before Hide, so Hide's retry succeeds.
        if (mendedMeanwhile)
            QVERIFY(writeSetting(setting::MessageFileExtension, QStringLiteral("eml")));

        // Records the text of any message box that appears while Hide runs.
        BoxWatcher boxes;
        auto *hideP = w->findChild<QWidget *>(QStringLiteral("hideP"));
        QTest::mousePress(hideP, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(hideP, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!w);
        const QString said = boxes.firstText();
        if (mendedMeanwhile) {
            QVERIFY(said.isEmpty());
            // The retry names the file message_1 with the new extension, and the incoming file is
            // gone.
            QCOMPARE(filesIn(messagesFolder()), QStringList({"message_1.eml"}));
            QVERIFY(!QFile::exists(incomingPath()));
        } else {
            // The box names the incoming file, and that file is left in place.
            QVERIFY2(said.contains(incomingPath()), qPrintable(said));
            QVERIFY(QFile::exists(incomingPath()));
            QVERIFY(filesIn(messagesFolder()).isEmpty());
        }
    }

    void fadeRunsOnTheWindow()
    {
        QVERIFY(writeSetting(setting::OpacityLevel, QStringLiteral("40")));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        // The window starts fully transparent; at 40 percent opacity it fades in to alpha 102,
        // which is opacity 0.4.
        QCOMPARE(w->windowOpacity(), 0.0);
        for (int i = 0; i < 200 && w->fade().fadeTimerOn(); ++i)
            w->fadeTick();
        QCOMPARE(int(w->fade().alpha()), 102);
        QCOMPARE(w->windowOpacity(), 0.4);
        // The fade timer stops once the limit is reached.
        QVERIFY(!w->findChild<QTimer *>(QStringLiteral("Timer"))->isActive());
        // No time-out set: the seconds change nothing.
        QVERIFY(!w->findChild<QTimer *>(QStringLiteral("TimerAplikacija"))->isActive());
    }

    void placementAndPositionKept_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("dragRemembered");
        QTest::addRow("lower right: a drag is forgotten") << "4" << false;
        QTest::addRow("over previous: a drag is remembered") << "0" << true;
    }
    void placementAndPositionKept()
    {
        QFETCH(QString, initial);
        QFETCH(bool, dragRemembered);
        // Position 4 places the dialog in the lower right from the screen size; position 0 uses
        // the stored DialogLeft and DialogTop.
        QVERIFY(writeSetting(setting::InitialPosition, initial));
        QVERIFY(writeSetting(setting::DialogLeft, QStringLiteral("3000")));
        QVERIFY(writeSetting(setting::DialogTop, QStringLiteral("1500")));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Lower right: screen width in twips minus 4935, and screen height in twips minus 1110
        // minus 800.
        const QPoint placed = initial == QLatin1String("4")
                                  ? QPoint(pixelsToTwips(screen.width()) - 4935, pixelsToTwips(screen.height()) - 1110 - 800)
                                  : QPoint(3000, 1500);
        QCOMPARE(QPoint(w->leftTwips(), w->topTwips()), placed);
        QCOMPARE(w->pos(), QPoint(twipsToPixels(placed.x()), twipsToPixels(placed.y())));
        // Written just after the dialog's first paint.
        QTRY_COMPARE(readSetting(setting::DialogLeft), QString::number(placed.x()));
        // Dragged by its sender label, then closed.
        QLabel *sender = label(w, "senderL");
        QTest::mousePress(sender, Qt::LeftButton, {}, QPoint(10, 5));
        // The move is 30 pixels left and 20 up; at 15 twips per pixel that is 450 and 300 twips.
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 5), sender->mapToGlobal(QPointF(10, 5)) + QPointF(-30, -20),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(sender, &move);
        // The dialog follows the drag at once.
        QCOMPARE(QPoint(w->leftTwips(), w->topTwips()), placed + QPoint(-450, -300));
        QTest::mouseRelease(sender, Qt::LeftButton, {}, QPoint(10, 5));
        w->close();
        QTRY_VERIFY(!w);
        const QPoint stored(readSetting(setting::DialogLeft).toInt(), readSetting(setting::DialogTop).toInt());
        // Only position 0 stores the dragged place when the dialog closes; position 4 keeps the
        // place it was put at.
        QCOMPARE(stored, dragRemembered ? placed + QPoint(-450, -300) : placed);
    }

    // A click on the subject opens the message; a press that dragged the dialog is no click.
    void subjectClickOpensButADragDoesNot()
    {
        useDesktopPrograms(true);
        OpenedUrls opened;
        // File URLs go to opened instead of the desktop, and the scope guard removes that handler
        // afterwards.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        QLabel *subject = label(w, "subjectL");
        const QPoint placed(w->leftTwips(), w->topTwips());
        QTest::mousePress(subject, Qt::LeftButton, {}, QPoint(10, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 5), subject->mapToGlobal(QPointF(10, 5)) + QPointF(20, 10),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(subject, &move);
        QTest::mouseRelease(subject, Qt::LeftButton, {}, QPoint(10, 5));
        // A 20 by 10 pixel drag moves the dialog 300 by 150 twips, and the release after it opens
        // nothing.
        QCOMPARE(QPoint(w->leftTwips(), w->topTwips()), placed + QPoint(300, 150));
        QVERIFY(opened.urls.isEmpty());

        QTest::mouseClick(subject, Qt::LeftButton, {}, QPoint(10, 5));
        // A plain click opens the dialog's own message file, and no notOpenedBox appears.
        QTRY_COMPARE(opened.urls.size(), 1);
        QCOMPARE(opened.urls.first().toLocalFile(), w->view().messagePath);
        QVERIFY(!qApp->findChild<QMessageBox *>(QStringLiteral("notOpenedBox")));
        w->close();
    }

    // An account's message is kept with its start only: the subject link opens the whole
    // message, fetched once and kept in the cache; when it cannot be fetched, the start.
    void subjectLinkOpensAnAccountsWholeMessage_data()
    {
        QTest::addColumn<bool>("fetched");
        QTest::addRow("fetched") << true;
        QTest::addRow("server gone") << false;
    }
    void subjectLinkOpensAnAccountsWholeMessage()
    {
        QFETCH(bool, fetched);
        useDesktopPrograms(true);
        OpenedUrls opened;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        int asked = 0;
        // The whole message is the kept start followed by 100000 bytes of 'x', so it can be told
        // apart from the kept file.
        const QByteArray whole = message(false) + QByteArray(100000, 'x');
        // The fetch answers on the next event loop pass, with the bytes or with an error text.
        setWholeMessageFetch(MailOrigin::Kind::Imap, [&](const MailOrigin &origin, auto done) {
            ++asked;
            QCOMPARE(origin.uid, 42u);
            QTimer::singleShot(0, [=] { done(fetched ? whole : QByteArray(), fetched ? QString() : QStringLiteral("gone")); });
        });
        const auto unset = qScopeGuard([] {
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            setWholeMessageFetch(MailOrigin::Kind::Imap, {});
        });
        writeTestFile(incomingPath(), message(false));
        Request request = requestForFile(incomingPath());
        MailOrigin where;
        where.kind = MailOrigin::Kind::Imap;
        where.account = QStringLiteral("Account%1").arg(fetched ? 1 : 2);
        where.folder = QStringLiteral("INBOX");
        where.uidValidity = 7;
        where.uid = 42;
        request.origin = where;
        QPointer<transparentF> w = qobject_cast<transparentF *>(openHeld(request));
        QVERIFY(w);
        // Two clicks: when the first fetch succeeds, the second click opens the cached copy
        // without asking again.
        for (int click = 1; click <= 2; ++click) {
            QTest::mouseClick(label(w, "subjectL"), Qt::LeftButton, {}, QPoint(10, 5));
            QTRY_COMPARE(opened.urls.size(), click);
        }
        const QString path = opened.urls.last().toLocalFile();
        if (fetched) {
            QVERIFY(path != w->view().messagePath);
            QCOMPARE(contentOf(path), whole);
            QCOMPARE(asked, 1); // the second click reads the file fetched by the first
        } else {
            QCOMPARE(path, w->view().messagePath);
            // When the fetch fails, each click asks again and opens the kept start instead.
            QCOMPARE(asked, 2);
        }
        QCOMPARE(opened.urls.first().toLocalFile(), path);
        w->close();
    }

    // With no program for mail files on the desktop, the subject link says so and names the
    // message file, without taking the focus; the dialog stays.
    void subjectLinkThatNothingOpensSaysSo()
    {
        useDesktopPrograms(false);
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        QTest::mouseClick(label(w, "subjectL"), Qt::LeftButton, {}, QPoint(10, 5));
        QMessageBox *box = nullptr;
        // Looks only for a visible top-level named notOpenedBox; it is found among the top-level
        // widgets, not as a child of the application.
        QTRY_VERIFY((box = [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("notOpenedBox") && top->isVisible())
                    return qobject_cast<QMessageBox *>(top);
            return static_cast<QMessageBox *>(nullptr);
        }()));
        // The file is named with native separators, and the dialog stays open behind the box.
        QVERIFY2(box->text().contains(QDir::toNativeSeparators(w->view().messagePath)), qPrintable(box->text()));
        QVERIFY(box->text().contains(QStringLiteral("No program")));
        QVERIFY(w);
        box->close();
        w->close();
    }

    void altArrowsMoveTheDialogAndItsAnimation()
    {
        if (!haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs xdotool");
        // Position 3 centres the dialog, and the sample picture copied as animation.gif into the
        // skins folder is the animation shown beside it.
        QVERIFY(writeSetting(setting::PlayAnimation, QStringLiteral("1")));
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("3")));
        // The comma expression creates the skins folder before its path is used as the copy's
        // destination.
        QFile::copy(QStringLiteral(MAILWICK_SAMPLES_DIR "/animation.gif"),
                    (QDir().mkpath(skinsFolder()), skinsFolder() + QStringLiteral("animation.gif")));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        QVERIFY(w->view().animationPicture);
        QPointer<animationF> animation = w->animation();
        QVERIFY(animation && animation->isVisible());
        // Centred: its left is left of the middle, so the picture goes to the right, 240 away.
        QCOMPARE(w->companionSide(), CompanionSide::Right);
        // The companion window sits 240 twips right of the dialog's right edge, which is leftTwips
        // plus 4935.
        QCOMPARE(animation->x(), twipsToPixels(w->leftTwips() + 4935 + 240));
        QCOMPARE(animation->y(), w->y());
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("animateP"))->isEnabled());

        QVERIFY(QTest::qWaitForWindowExposed(w));
        const int left = w->leftTwips();
        const int top = w->topTwips();
        const QString id = QString::number(w->winId());
        pressKey(id, QStringLiteral("alt+Left"));
        // Each Alt+arrow moves the dialog 40 twips, and the animation moves with it.
        QTRY_COMPARE(w->leftTwips(), left - 40);
        pressKey(id, QStringLiteral("alt+Left"));
        pressKey(id, QStringLiteral("alt+Down"));
        QTRY_COMPARE(QPoint(w->leftTwips(), w->topTwips()), QPoint(left - 80, top + 40));
        QCOMPARE(animation->x(), twipsToPixels(left - 80 + 4935 + 240));
        QCOMPARE(animation->y(), twipsToPixels(top + 40));
        // A letter that is not listed, and arrows without Alt, do nothing.
        pressKey(id, QStringLiteral("alt+q"));
        pressKey(id, QStringLiteral("Left"));
        QTest::qWait(50);
        QCOMPARE(QPoint(w->leftTwips(), w->topTwips()), QPoint(left - 80, top + 40));
        QVERIFY(w->isVisible());
        w->close();
        // Closing the dialog also destroys its animation window.
        QTRY_VERIFY(!w && !animation);
    }

    void keysOpenTheOtherWindows()
    {
        if (!haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs xdotool");
        QStringList opened;
        QPointer<QWidget> editor;
        // Each opener is replaced by a recorder, so the keys can be checked without the real
        // windows.
        windowOpeners().report = [&] { opened << QStringLiteral("report"); };
        windowOpeners().options = [&] { opened << QStringLiteral("options"); };
        windowOpeners().about = [&] { opened << QStringLiteral("about"); };
        windowOpeners().alarmEditor = [&](const QString &path, QWidget *dialog) -> QWidget * {
            // The dialog passes itself in, which the recorder writes as "placed".
            opened << QStringLiteral("editor %1 %2").arg(QFileInfo(path).fileName()).arg(dialog ? "placed" : "unplaced");
            editor = new QWidget;
            editor->setAttribute(Qt::WA_DeleteOnClose);
            editor->resize(200, 120);
            return editor;
        };
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QString id = QString::number(w->winId());
        for (const char *key : {"alt+r", "alt+o", "F1", "alt+t"})
            pressKey(id, QLatin1String(key));
        QTRY_COMPARE(opened.size(), 4);
        // Alt+R, Alt+O, F1 and Alt+T open the report, options, about window and alarm editor, in
        // that order.
        QCOMPARE(opened, QStringList({"report", "options", "about", "editor message_1.MSG placed"}));
        QVERIFY(editor && editor->isVisible());
        // The editor is tagged with the dialog's message file, and closing it leaves the dialog
        // open.
        QCOMPARE(windowTag(editor), w->view().messagePath);
        editor->close();
        QVERIFY(w->isVisible());
    }

    void tasksPlaceTheEditorWithItsArrow()
    {
        QPointer<QWidget> editor;
        // The editor has four hidden arrow labels, one per corner; placing the editor shows
        // exactly one of them.
        windowOpeners().alarmEditor = [&](const QString &, QWidget *) -> QWidget * {
            editor = new QWidget;
            editor->setAttribute(Qt::WA_DeleteOnClose);
            editor->setFixedSize(200, 120);
            for (const char *arrow : {"nwI", "swI", "neI", "seI"}) {
                auto *a = new QLabel(editor);
                a->setObjectName(QLatin1String(arrow));
                a->hide();
            }
            return editor;
        };
        // Position 1 puts the dialog in the upper left corner, so the editor starts at the
        // dialog's pixel size, 329 by 74.
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("1")));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        w->openAlarmEditor();
        QVERIFY(editor && editor->isVisible());
        // Upper left corner: right of and below the dialog, the north-west arrow showing.
        QCOMPARE(editor->pos(), QPoint(329, 74));
        QVERIFY(editor->findChild<QWidget *>(QStringLiteral("nwI"))->isVisibleTo(editor));
        QVERIFY(editor->findChild<QWidget *>(QStringLiteral("seI"))->isHidden());
        editor->close();
        QTRY_VERIFY(!editor);
        // Without a message file it does nothing.
        QFile::remove(w->view().messagePath);
        w->openAlarmEditor();
        QVERIFY(!editor);
    }

    // Each button is a target of 15 by 15 pixels around its 7 by 7 picture, inside the window;
    // no two targets share a pixel, and none reaches into a line of text.
    void buttonTargetsAreLargeAndApart()
    {
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        const QList<PictureButton *> buttons = w->findChildren<PictureButton *>();
        // The window has seven picture buttons, two of them hidden, and every one is checked.
        QCOMPARE(buttons.size(), 7);
        for (PictureButton *b : buttons) {
            QCOMPARE(b->size(), QSize(15, 15));
            QCOMPARE(b->pictureRect().size(), QSize(7, 7));
            QVERIFY(b->geometry().contains(b->pictureRect()));
            QVERIFY(w->rect().contains(b->geometry()));
            for (const char *line : {"senderL", "subjectL", "recipientsL"})
                QVERIFY2(!b->geometry().intersects(label(w, line)->geometry()), line);
            for (PictureButton *other : buttons)
                QVERIFY2(b == other || !b->geometry().intersects(other->geometry()),
                         qPrintable(b->objectName() + QLatin1Char(' ') + other->objectName()));
        }
        // A press at the target's corner, four pixels off the picture, presses the button.
        bool closed = false;
        connect(w.data(), &QObject::destroyed, this, [&] { closed = true; });
        auto *closeP = w->findChild<PictureButton *>(QStringLiteral("closeP"));
        // (0, 14) is the target's lower-left pixel, four pixels left of and below the picture.
        QTest::mouseClick(closeP, Qt::LeftButton, {}, QPoint(0, 14));
        QTRY_VERIFY(closed);
    }

    // Drawn at 1, 1.5, 2 and 3 device pixels per pixel, every device pixel of the picture is
    // one of the picture's own colours (none blended), and at whole ratios each picture pixel
    // is a square block.
    void buttonPicturesAreSharp_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("style");
        // Every ratio is tried with both styles, 0 flat and 1 beveled.
        for (const qreal ratio : {1.0, 1.5, 2.0, 3.0})
            for (const int style : {0, 1})
                QTest::addRow("%g, style %d", ratio, style) << ratio << style;
    }
    void buttonPicturesAreSharp()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, style);
        QVERIFY(writeSetting(setting::WindowStyle, QString::number(style)));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        for (PictureButton *b : w->findChildren<PictureButton *>()) {
            // The colours found in the source picture are the only ones allowed in the drawn
            // pixels.
            const QImage source = b->drawnPicture().convertToFormat(QImage::Format_ARGB32);
            QVERIFY(!source.isNull());
            QSet<QRgb> colours;
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x)
                    colours.insert(source.pixel(x, y));
            // The image is 15 device-independent pixels square at this ratio: at 1.5 that is
            // qRound(22.5) = 23 device pixels.
            QImage drawn(qRound(15 * ratio), qRound(15 * ratio), QImage::Format_ARGB32);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(Qt::transparent);
            b->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            // The picture rect is in the dialog's coordinates, so subtracting the button's
            // position gives its offset inside the button, 4 by 4 for closeP.
            const QPoint offset = b->pictureRect().topLeft() - b->pos();
            const int left = qRound(offset.x() * ratio);
            const int top = qRound(offset.y() * ratio);
            const int side = qRound(7 * ratio);
            // At a fractional ratio the picture's edge may fall between device pixels.
            const int edge = ratio == qRound(ratio) ? 0 : 1;
            for (int y = edge; y < side - edge; ++y)
                for (int x = edge; x < side - edge; ++x) {
                    const QRgb pixel = drawn.pixel(left + x, top + y);
                    QVERIFY2(colours.contains(pixel), qPrintable(b->objectName()));
                    if (ratio == qRound(ratio))
                        QCOMPARE(pixel, source.pixel(x / int(ratio), y / int(ratio)));
                }
        }
    }

    void buttonPicturesFollowThePointer()
    {
        // The flat style is used, so pressing a button falls back to its normal picture.
        QVERIFY(writeSetting(setting::WindowStyle, QStringLiteral("0")));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        auto *options = w->findChild<PictureButton *>(QStringLiteral("optionsP"));
        hover(options, QPoint(3, 3));
        QCOMPARE(options->pictureState(), ButtonState::Over);
        // Across a label the picture stays; over the surface it goes back to normal.
        hover(label(w, "recipientsL"), QPoint(3, 3));
        QCOMPARE(options->pictureState(), ButtonState::Over);
        hover(w, QPoint(200, 70));
        QCOMPARE(options->pictureState(), ButtonState::Normal);
        // Flat style: pressed shows the normal picture.
        QTest::mousePress(options, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(options->pictureState(), ButtonState::Pressed);
        QCOMPARE(buttonPicture(options->word(), options->pictureState(), w->view().style),
                 QStringLiteral(":/pictures/modern/OPTIONS_NORMAL.png"));
        QTest::mouseRelease(options, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(options->pictureState(), ButtonState::Normal);
    }

    void subjectTurnsThePointerIntoAHandForGood()
    {
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        hover(label(w, "recipientsL"), QPoint(3, 3));
        // The cursor is set once the pointer crosses the subject and stays set afterwards, even
        // over the window's surface.
        QVERIFY(!w->testAttribute(Qt::WA_SetCursor));
        hover(label(w, "subjectL"), QPoint(3, 3));
        QVERIFY(w->testAttribute(Qt::WA_SetCursor));
        // The bitmap cursor and its hot spot are checked only when the cursor picture is present.
        if (!QPixmap(QStringLiteral(":/cursors/URL.png")).isNull()) {
            QCOMPARE(w->cursor().shape(), Qt::BitmapCursor);
            QCOMPARE(w->cursor().hotSpot(), QPoint(5, 0));
        }
        hover(w, QPoint(200, 70));
        QVERIFY(w->testAttribute(Qt::WA_SetCursor));
        // Without its message file the subject is no link.
        Request plugIn = requestForFile(incomingPath());
        // A request with the tray plug-in option has no message file, so its subject does not
        // change the cursor.
        plugIn.option = OptionTrayPlugin;
        QPointer<transparentF> tray = qobject_cast<transparentF *>(openNotification(plugIn));
        hover(label(tray, "subjectL"), QPoint(3, 3));
        QVERIFY(!tray->testAttribute(Qt::WA_SetCursor));
    }

    void autoSkinPicksTheDomainFolder()
    {
        // Criterion 2 takes the sender's domain, so the folder named example.org supplies the
        // picture and the sound.
        QVERIFY(writeSetting(setting::AutoSkin, QStringLiteral("2")));
        QVERIFY(writeSetting(setting::SoundNotification, QStringLiteral("1")));
        QDir().mkpath(skinsFolder() + QStringLiteral("example.org"));
        QFile::copy(QStringLiteral(":/sounds/AOL.wav"), skinsFolder() + QStringLiteral("sound.wav"));
        QFile::copy(QStringLiteral(":/sounds/AOL.wav"), skinsFolder() + QStringLiteral("example.org/sound.wav"));
        QImage green(20, 20, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(skinsFolder() + QStringLiteral("example.org/picture.ico"), "ICO"));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        QCOMPARE(w->view().autoSkinName, QStringLiteral("example.org"));
        QCOMPARE(label(w, "slikaI")->pixmap().toImage().pixelColor(5, 5), QColor(Qt::green));
        // The folder's own sound before the skins folder's.
        QCOMPARE(w->view().sound.kind, SoundChoice::Kind::WaveFile);
        // The domain folder's sound.wav is chosen over the one in the skins folder.
        QCOMPARE(w->view().sound.path, skinsFolder() + QStringLiteral("example.org/sound.wav"));
    }

    void characterAnnouncesTheMessage()
    {
        QVERIFY(writeSetting(setting::PlayAnimation, QStringLiteral("1")));
        QDir().mkpath(skinsFolder());
        // A gif sample is copied as character.acs; in that case the dialog opens no animation
        // window, yet animateP is enabled and a top-level named Agent appears.
        QFile::copy(QStringLiteral(MAILWICK_SAMPLES_DIR "/character.gif"),
                    skinsFolder() + QStringLiteral("character.acs"));
        writeTestFile(incomingPath(), message(false));
        QPointer<transparentF> w = open({});
        QCOMPARE(w->view().characterPath, skinsFolder() + QStringLiteral("character.acs"));
        QVERIFY(!w->animation());
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("animateP"))->isEnabled());
        QTRY_VERIFY(topLevel(QStringLiteral("Agent")));
    }

private:
    // Builds the request for incomingPath, sets the skin, lets the caller change the fields, then
    // opens the dialog and waits until it is held.
    static transparentF *open(const QString &skin, const std::function<void(RequestFields &)> &fill = {})
    {
        Request request = requestForFile(incomingPath());
        request.fields.skin = skin;
        if (fill)
            fill(request.fields);
        return qobject_cast<transparentF *>(openHeld(request));
    }
    static bool anyVisible()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.cbegin(), windows.cend(), [](QWidget *w) { return w->isVisible(); });
    }
    static void hover(QWidget *w, QPoint at)
    {
        // A move with no buttons held, sent straight to the widget, so the pointer's position on
        // screen does not matter.
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(QPointF(at)), Qt::NoButton, {}, {});
        QApplication::sendEvent(w, &move);
    }
    static QLabel *label(QWidget *w, const char *name)
    {
        return w->findChild<QLabel *>(QLatin1String(name));
    }
    // Returns a top-level widget with this object name only while it is visible.
    static QWidget *topLevel(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        return nullptr;
    }
};

MAILWICK_TEST_MAIN(ModernTest)
#include "tst_modern.moc"
