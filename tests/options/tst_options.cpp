/*
 * Tests the options window and the values behind it. Part of it runs in this process: stored
 * settings parsed by colorNumber and readOptions, the writes optionsWrites produces and their
 * order, and optionsF widgets set and read directly. The rest starts the program with -Options (or
 * the Accounts test's sibling program) on a managed X display, types into it with xdotool, finds
 * controls through AT-SPI, and checks the settings file, X window properties and window positions.
 * init clears settings and data before every test, and cleanup closes any options window left
 * open, waiting until findOptions sees none.
 */
#include "AtSpi.h"
#include "BoxWatcher.h"
#include "ManagedDisplay.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "options/OptionsValues.h"
#include "options/optionsF.h"
#include "records/Folders.h"
#include "settings/ColorNumber.h"
#include "settings/QuietState.h"
#include "settings/SessionStart.h"
#include "settings/Settings.h"

#include <QAbstractButton>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// The values as one line, so that a table row can name the part it expects.
QString describe(const OptionsValues &v)
{
    // Names the fields a table row can expect, each followed by a blank, so a contains() check
    // matches whole fields: "opacity=50 " does not match "opacity=500 ". Booleans print as 1 or 0,
    // as the rows expect.
    return QStringLiteral("color=%1 timeOut=%2 seconds=%3 vocalize=%4 level=%5 animate=%6 "
                          "extension=%7 style=%8 border=%9 initial=%10 subsequent=%11 "
                          "opacity=%12 autoSkin=%13 criterion=%14 statusIcon=%15 session=%16 badge=%17 ")
        .arg(v.colorItem).arg(v.timeOut).arg(v.seconds).arg(v.vocalize).arg(v.soundLevel)
        .arg(v.animate).arg(v.extension).arg(v.windowStyle).arg(v.windowBorder)
        .arg(v.initialPosition).arg(v.subsequentPositions).arg(v.opacity).arg(v.autoSkin)
        .arg(v.autoSkinCriterion).arg(v.statusIcon).arg(v.startWithSession).arg(v.badgeShows);
}

// One "name=text" line per write, in the order given, so comparing lists checks the order as well
// as the values.
QStringList writtenLines(const QList<SettingWrite> &writes)
{
    QStringList lines;
    for (const SettingWrite &w : writes)
        lines << QLatin1String(w.setting.name) + QLatin1Char('=') + w.text;
    return lines;
}

// Runs xdotool with the arguments on the display and waits, handling events meanwhile.
bool xdotool(const QProcessEnvironment &environment, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // Succeeds only if xdotool exits with 0 within 20 seconds.
    return tool.waitForFinished(20000) && tool.exitCode() == 0;
}

QPoint windowPosition(const QProcessEnvironment &environment, const QString &window)
{
    const QString shell = runTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window},
                                  environment);
    // Starts at (-1, -1), and a coordinate stays -1 if xdotool's shell output has no X= or Y= line
    // for it.
    QPoint p(-1, -1);
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("X=")))
            p.setX(line.mid(2).toInt());
        else if (line.startsWith(QLatin1String("Y=")))
            p.setY(line.mid(2).toInt());
    }
    return p;
}

// The window's opacity as the window manager and compositors see it, in per cent.
int outsideOpacity(const QProcessEnvironment &environment, const QString &window)
{
    const QString out = runTool(QStringLiteral("xprop"),
                                {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_OPACITY")},
                                environment);
    // xprop prints "name(TYPE) = value" when the property is set. Without an '=', the property is
    // absent and the window counts as opaque.
    const qsizetype eq = out.indexOf(QLatin1Char('='));
    if (eq < 0)
        return 100; // not set: opaque
    // The property spans 0 to 0xFFFFFFFF. For example, 1717986918 × 100 / 4294967295 ≈ 40.0 gives
    // 40.
    return int(qRound(out.mid(eq + 1).trimmed().toDouble() * 100.0 / 0xFFFFFFFFu));
}

} // namespace

class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettingsAndData(); }
    void cleanup()
    {
        // Closes every options window a test left open. The wait needs the closed window to be
        // deleted before the next test starts.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<optionsF *>(w))
                w->close();
        }
        QTRY_VERIFY(!findOptions());
    }

    void colorReading_data()
    {
        QTest::addColumn<QString>("stored");
        // -1 in this column means colorNumber returns no value.
        QTest::addColumn<qint64>("number"); // -1: no number
        QTest::addColumn<int>("item");
        // 8421631 is 0x8080FF written in decimal. It is the same number as the hexadecimal row
        // below and selects item 1.
        QTest::addRow("decimal red") << "8421631" << qint64(0x8080FF) << 1;
        QTest::addRow("hexadecimal red") << "&H8080FF" << qint64(0x8080FF) << 1;
        // The &H prefix is read in either case, and a trailing & is allowed.
        QTest::addRow("lower case, long suffix") << "&h8080ff&" << qint64(0x8080FF) << 1;
        // Surrounding blanks are ignored.
        QTest::addRow("blue with blanks") << " 16744703 " << qint64(0xFF80FF) << 2;
        QTest::addRow("short hexadecimal green") << "&HC0C0" << qint64(0xC0C0) << 3;
        QTest::addRow("default as written") << "2147483672" << qint64(0x80000018) << 0;
        // Read as a signed 32-bit value: -2147483624 + 2^32 = 2147483672, the same number as the
        // row above.
        QTest::addRow("default as a negative number") << "-2147483624" << qint64(0x80000018) << 0;
        // Black is read as a number, but no item has it, so the index falls back to 0, as for the
        // default.
        QTest::addRow("black matches no item") << "0" << qint64(0) << 0;
        QTest::addRow("missing") << "error" << qint64(-1) << 0;
        QTest::addRow("trailing letters") << "8421631px" << qint64(-1) << 0;
        QTest::addRow("fraction") << "8421631.5" << qint64(-1) << 0;
        QTest::addRow("bare prefix") << "&H" << qint64(-1) << 0;
        QTest::addRow("not hexadecimal") << "&H80G0FF" << qint64(-1) << 0;
        // 2^32, one more than a quint32 holds.
        QTest::addRow("too large") << "4294967296" << qint64(-1) << 0;
        QTest::addRow("too many hexadecimal digits") << "&H100000000" << qint64(-1) << 0;
    }
    void colorReading()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, number);
        const std::optional<quint32> read = colorNumber(stored);
        // A missing value maps to -1, so one column covers both "read" and "not read".
        QCOMPARE(read ? qint64(*read) : qint64(-1), number);
        QTEST(colorItemIndex(stored), "item");
    }

    void storedValuesRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Any positive time-out switches the time-out on, and the seconds keep the whole part:
        // 12.7 gives 12. Letters, zero and negatives switch it off with the default 30 seconds.
        QTest::addRow("time-out with a fraction") << "TimeOut" << "12.7" << "timeOut=1 seconds=12 ";
        QTest::addRow("time-out letters") << "TimeOut" << "abc" << "timeOut=0 seconds=30 ";
        QTest::addRow("time-out zero") << "TimeOut" << "0" << "timeOut=0 seconds=30 ";
        QTest::addRow("time-out negative") << "TimeOut" << "-5" << "timeOut=0 seconds=30 ";
        QTest::addRow("sound level") << "SoundNotification" << "3" << "vocalize=1 level=3 ";
        // Below zero, vocalize is off but the stored level is kept as it is.
        QTest::addRow("sound below zero") << "SoundNotification" << "-2" << "vocalize=0 level=-2 ";
        QTest::addRow("animation above one") << "PlayAnimation" << "2" << "animate=1 ";
        QTest::addRow("animation letters") << "PlayAnimation" << "yes" << "animate=0 ";
        QTest::addRow("extension") << "MessageFileExtension" << "eml" << "extension=eml ";
        QTest::addRow("extension stored as error") << "MessageFileExtension" << "error" << "extension=MSG ";
        QTest::addRow("flat") << "WindowStyle" << "0" << "style=0 ";
        // Unlike the colour, the style is not trimmed: " 0" is refused and falls back to 1.
        QTest::addRow("style with a blank") << "WindowStyle" << " 0" << "style=1 ";
        QTest::addRow("style past the list") << "WindowStyle" << "7" << "style=1 ";
        QTest::addRow("border") << "WindowBorder" << "1" << "border=1 ";
        // Only 1 switches the border on; 2 reads as off.
        QTest::addRow("border two") << "WindowBorder" << "2" << "border=0 ";
        QTest::addRow("upper right") << "InitialPosition" << "5" << "initial=5 ";
        // An index past the list falls back to the default: 5 for the initial position, 2 for the
        // subsequent ones.
        QTest::addRow("initial past the list") << "InitialPosition" << "6" << "initial=5 ";
        QTest::addRow("cascade") << "SubsequentPositions" << "3" << "subsequent=3 ";
        QTest::addRow("subsequent past the list") << "SubsequentPositions" << "4" << "subsequent=2 ";
        QTest::addRow("opacity with a leading zero") << "OpacityLevel" << "050" << "opacity=50 ";
        // A leading zero is read as 50. A per-cent sign or a value above 100 falls back to 100,
        // and 0 is kept.
        QTest::addRow("opacity with a per-cent sign") << "OpacityLevel" << "50%" << "opacity=100 ";
        QTest::addRow("opacity above the slider") << "OpacityLevel" << "250" << "opacity=100 ";
        QTest::addRow("opacity zero") << "OpacityLevel" << "0" << "opacity=0 ";
        // -1 is off. 0 to 6 switch auto skin on with that criterion, and 7 reads as off.
        QTest::addRow("auto skin off") << "AutoSkin" << "-1" << "autoSkin=0 criterion=0 ";
        QTest::addRow("auto skin last criterion") << "AutoSkin" << "6" << "autoSkin=1 criterion=6 ";
        QTest::addRow("auto skin past the list") << "AutoSkin" << "7" << "autoSkin=0 criterion=0 ";
        // Only "0" switches the status icon off: 2 and letters leave it on.
        QTest::addRow("status icon off") << "StatusIcon" << "0" << "statusIcon=0 ";
        QTest::addRow("status icon two") << "StatusIcon" << "2" << "statusIcon=1 ";
        QTest::addRow("status icon letters") << "StatusIcon" << "no" << "statusIcon=1 ";
        // Only "0" selects kept messages: anything else, letters included, gives 1.
        QTest::addRow("badge shows kept messages") << "BadgeShows" << "0" << "badge=0 ";
        QTest::addRow("badge shows unread mail") << "BadgeShows" << "1" << "badge=1 ";
        QTest::addRow("badge past the list") << "BadgeShows" << "2" << "badge=1 ";
        QTest::addRow("badge letters") << "BadgeShows" << "kept" << "badge=1 ";
    }
    void storedValuesRead()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // The stored value is written under the program's key, then read back through readOptions.
        // The whole described line is printed on a failure.
        QVERIFY(writeSetting(SettingsRoot::CurrentUser, kMailwickKey, name, stored));
        const QString described = describe(readOptions());
        QVERIFY2(described.contains(shown), qPrintable(described));
    }

    // An access key belongs to one control: two would both wait for a second press.
    void accessKeysAreUnique()
    {
        // Constructed directly, not through showOptions. The QPointer turns null once close
        // deletes the window, which the wait at the end relies on.
        QPointer<optionsF> w = new optionsF;
        w->show();
        QStringList keys;
        // Counts the access keys of every button and of every label with a buddy. A label without
        // a buddy has no control to send its key to.
        for (QWidget *child : w->findChildren<QWidget *>()) {
            QString text;
            if (auto *button = qobject_cast<QAbstractButton *>(child))
                text = button->text();
            else if (auto *label = qobject_cast<QLabel *>(child); label && label->buddy())
                text = label->text();
            // Finds the first & followed by something other than &. For example, "&a p p l y"
            // gives "a", and lower-casing makes "&A" and "&a" one key.
            const qsizetype amp = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            if (amp >= 0)
                keys << text.mid(amp + 1, 1).toLower();
        }
        // Twenty keyed controls. Adding or removing one changes this count.
        QCOMPARE(keys.size(), 20);
        // The set drops repeats, so equal sizes mean no letter is used twice.
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size());
        w->close();
        QTRY_VERIFY(!w);
    }

    void applyWritesEverySettingInOrder()
    {
        OptionsValues v;
        v.colorItem = 1;
        v.timeOut = true;
        // Blanks around the seconds and the extension are trimmed when written: "45" and "eml".
        v.seconds = QStringLiteral(" 45 ");
        v.vocalize = true;
        v.soundLevel = 4;
        v.animate = true;
        v.extension = QStringLiteral(" eml ");
        v.windowStyle = 0;
        v.windowBorder = true;
        v.initialPosition = 4;
        v.subsequentPositions = 3;
        v.opacity = 40;
        v.autoSkin = true;
        v.autoSkinCriterion = 2;
        v.pauseOnHover = false;
        v.quietWhenFullScreen = true;
        v.pointerScreen = true;
        v.statusIcon = false;
        v.badgeShows = 0;
        // The writes come in a fixed order, starting with SoundNotification. Colour item 1 is
        // written as 8421631, the auto skin as its criterion, and the pointer's screen as
        // DialogScreen.
        QCOMPARE(writtenLines(optionsWrites(v)),
                 QStringList({"SoundNotification=4", "PlayAnimation=1", "BackgroundColor=8421631",
                              "TimeOut=45", "MessageFileExtension=eml", "InitialPosition=4",
                              "SubsequentPositions=3", "WindowStyle=0", "WindowBorder=1",
                              "OpacityLevel=40", "AutoSkin=2", "PauseOnHover=0",
                              "QuietWhenFullScreen=1", "DialogScreen=1", "StatusIcon=0", "BadgeShows=0"}));
        // Everything off.
        QCOMPARE(writtenLines(optionsWrites(OptionsValues())),
                 QStringList({"SoundNotification=0", "PlayAnimation=0", "BackgroundColor=2147483672",
                              "TimeOut=0", "MessageFileExtension=MSG", "InitialPosition=5",
                              "SubsequentPositions=2", "WindowStyle=1", "WindowBorder=0",
                              "OpacityLevel=100", "AutoSkin=-1", "PauseOnHover=1",
                              "QuietWhenFullScreen=0", "DialogScreen=0", "StatusIcon=1", "BadgeShows=1"}));
    }

    void soundLevelWritten_data()
    {
        QTest::addColumn<bool>("vocalize");
        QTest::addColumn<qlonglong>("level");
        QTest::addColumn<QString>("written");
        // Checked with a stored level of 0 or below writes 1. A positive level is kept, and
        // unchecked writes 0 whatever the level.
        QTest::addRow("checked, no level stored") << true << 0LL << "1";
        QTest::addRow("checked over a level below zero") << true << -4LL << "1";
        QTest::addRow("stored level kept") << true << 5LL << "5";
        QTest::addRow("cleared") << false << 5LL << "0";
    }
    void soundLevelWritten()
    {
        QFETCH(bool, vocalize);
        QFETCH(qlonglong, level);
        OptionsValues v;
        v.vocalize = vocalize;
        v.soundLevel = level;
        // The first write is SoundNotification, as the fixed order above puts it.
        QTEST(optionsWrites(v).first().text, "written");
    }

    void secondsKeyFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        QTest::addRow("digit") << "7" << true;
        QTest::addRow("zero") << "0" << true;
        // Control characters pass: Backspace, Delete and Ctrl+V, which arrives as \x16. A key with
        // no text, such as an arrow, also passes.
        QTest::addRow("Backspace") << "\b" << true;
        QTest::addRow("Delete") << "\x7f" << true;
        QTest::addRow("arrow key, no text") << "" << true;
        QTest::addRow("Ctrl+V") << "\x16" << true;
        QTest::addRow("letter") << "a" << false;
        QTest::addRow("minus") << "-" << false;
        QTest::addRow("blank") << " " << false;
        QTest::addRow("full stop") << "." << false;
        // Only ASCII digits are taken. U+0663 is a digit in another script and is refused.
        QTest::addRow("other script's digit") << QString(QChar(0x0663)) << false;
    }
    void secondsKeyFilter()
    {
        QFETCH(QString, typed);
        QTEST(secondsKeyKept(typed), "kept");
    }

    void defaultsWithNothingStored()
    {
        QPointer<optionsF> w = showOptions();
        // A second call returns the same window instead of opening another.
        QCOMPARE(showOptions(), w.data()); // one window, brought to the front
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(child<QLabel>(w, "optionsL")->text(), QStringLiteral("o p t i o n s"));
        QCOMPARE(child<QLabel>(w, "optionsL")->mapTo(w, QPoint(0, 0)).y(), 1); // inside the edge

        // With nothing stored, the time-out is off, so its field and label are disabled while
        // still showing 30 seconds.
        auto *sekundeC = child<QCheckBox>(w, "sekundeC");
        QVERIFY(!sekundeC->isChecked());
        QVERIFY(!child<QLineEdit>(w, "sekundeT")->isEnabled());
        QVERIFY(!child<QLabel>(w, "sekundeL")->isEnabled());
        QCOMPARE(child<QLineEdit>(w, "sekundeT")->text(), QStringLiteral("30"));
        QVERIFY(!child<QCheckBox>(w, "zvukC")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "animacijaC")->isChecked());
        QCOMPARE(child<QLineEdit>(w, "ekstensijaT")->text(), QStringLiteral("MSG"));
        // The default style is Beveled, index 1. The colour list and its labels are enabled only
        // by the flat style, index 0, so they start disabled.
        QCOMPARE(child<QComboBox>(w, "styleC")->currentText(), QStringLiteral("Beveled"));
        QVERIFY(!child<QListWidget>(w, "ListColors")->isEnabled());
        QVERIFY(!child<QLabel>(w, "colorL")->isEnabled());
        QVERIFY(!child<QLabel>(w, "bojaP")->isEnabled());
        QCOMPARE(child<QListWidget>(w, "ListColors")->currentItem()->text(), QStringLiteral("<Default>"));
        QVERIFY(!child<QCheckBox>(w, "WindowBorderC")->isChecked());
        QCOMPARE(child<QComboBox>(w, "InitialPositionC")->currentText(), QStringLiteral("Upper Right Corner"));
        QCOMPARE(child<QComboBox>(w, "SubsequentPositionsC")->currentText(), QStringLiteral("Spread Vertically"));
        QVERIFY(child<QComboBox>(w, "SubsequentPositionsC")->isEnabled());
        // The slider, its label and the window's own opacity all start at 100%.
        QCOMPARE(child<QSlider>(w, "opacityS")->value(), 100);
        QCOMPARE(child<QLabel>(w, "opacityL")->text(), QStringLiteral("&Opacity: 100%"));
        QCOMPARE(w->windowOpacity(), 1.0);
        QVERIFY(!child<QCheckBox>(w, "AutoSkinCheck")->isChecked());
        QCOMPARE(child<QComboBox>(w, "AutoSkinCombo")->currentText(), QStringLiteral("Senders Name"));
        // The criterion combo is enabled only while its check box is checked.
        QVERIFY(!child<QComboBox>(w, "AutoSkinCombo")->isEnabled());
        QVERIFY(child<QCheckBox>(w, "hoverC")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "quietC")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "screenC")->isChecked());

        // Every caption and its access key.
        const QList<QPair<const char *, const char *>> captions{
            {"animacijaC", "A&nimate"}, {"zvukC", "&Vocalize"}, {"sekundeC", "&Time-out after"},
            {"WindowBorderC", "Draw &Window Border"}, {"AutoSkinCheck", "Auto Skin. Match"}};
        // Checks each check box's caption, & marking the access key.
        for (const auto &[name, caption] : captions)
            QCOMPARE(child<QCheckBox>(w, name)->text(), QLatin1String(caption));
        QCOMPARE(child<QPushButton>(w, "applyD")->text(), QStringLiteral("&a p p l y"));
        QCOMPARE(child<QPushButton>(w, "cancelD")->text(), QStringLiteral("&c a n c e l"));
        // Each buddy gives that label's access key a control to move the focus to.
        QCOMPARE(child<QLabel>(w, "ekstensijaL")->buddy(), child<QLineEdit>(w, "ekstensijaT"));
        QCOMPARE(child<QLabel>(w, "colorL")->buddy(), child<QListWidget>(w, "ListColors"));
        QCOMPARE(child<QLabel>(w, "opacityL")->buddy(), child<QSlider>(w, "opacityS"));

        // Applying the defaults writes them as the readers expect them.
        w->apply();
        QTRY_VERIFY(!w);
        QCOMPARE(readSetting(setting::AutoSkin), QStringLiteral("-1"));
        QCOMPARE(readSetting(setting::OpacityLevel), QStringLiteral("100"));
        QCOMPARE(readSetting(setting::TimeOut), QStringLiteral("0"));
    }

    void storedColorSelectsItemAndIsWrittenAsDecimal_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addRow("decimal") << "8421631";
        QTest::addRow("hexadecimal") << "&H8080FF";
    }
    void storedColorSelectsItemAndIsWrittenAsDecimal()
    {
        QFETCH(QString, stored);
        QVERIFY(writeSetting(setting::BackgroundColor, stored));
        // The flat style is stored too, because only it enables the colour list checked below.
        QVERIFY(writeSetting(setting::WindowStyle, QStringLiteral("0")));
        QPointer<optionsF> w = showOptions();
        auto *list = child<QListWidget>(w, "ListColors");
        // 0x8080FF selects Red. The preview reads the low byte as red: 0xFF red, 0x80 green, 0x80
        // blue.
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Red"));
        QVERIFY(list->isEnabled());
        QCOMPARE(child<QLabel>(w, "bojaP")->palette().color(QPalette::Window), QColor(0xFF, 0x80, 0x80));
        w->apply();
        // Whether it was stored in decimal or as &H hexadecimal, apply writes the colour in
        // decimal.
        QCOMPARE(readSetting(setting::BackgroundColor), QStringLiteral("8421631"));
    }

    void nextWindowFollowsAppliedSettings()
    {
        // Moves every control away from its default through the widgets, as a user's changes
        // would.
        QPointer<optionsF> first = showOptions();
        child<QCheckBox>(first, "animacijaC")->setChecked(true);
        child<QCheckBox>(first, "zvukC")->setChecked(true);
        child<QCheckBox>(first, "sekundeC")->setChecked(true);
        child<QLineEdit>(first, "sekundeT")->setText(QStringLiteral("12"));
        child<QLineEdit>(first, "ekstensijaT")->setText(QStringLiteral("eml"));
        child<QComboBox>(first, "styleC")->setCurrentIndex(0);
        child<QListWidget>(first, "ListColors")->setCurrentRow(3);
        child<QCheckBox>(first, "WindowBorderC")->setChecked(true);
        child<QComboBox>(first, "InitialPositionC")->setCurrentIndex(5);
        child<QComboBox>(first, "SubsequentPositionsC")->setCurrentIndex(2);
        child<QSlider>(first, "opacityS")->setValue(65);
        child<QCheckBox>(first, "AutoSkinCheck")->setChecked(true);
        child<QComboBox>(first, "AutoSkinCombo")->setCurrentIndex(6);
        child<QCheckBox>(first, "panelC")->setChecked(false);
        child<QComboBox>(first, "badgeC")->setCurrentIndex(0);
        child<QCheckBox>(first, "sessionC")->setChecked(true);
        OptionsValues applied = first->values();
        // Vocalize with no stored level is written as 1 (see soundLevelWritten), so the
        // expectation takes the level that will be read back.
        applied.soundLevel = 1; // "Vocalize" without a stored level
        const QString chosen = describe(applied);
        first->apply();
        QTRY_VERIFY(!first);

        QPointer<optionsF> next = showOptions();
        // The next window and readOptions must both show exactly what was applied.
        QCOMPARE(describe(next->values()), chosen);
        QCOMPARE(describe(readOptions()), chosen);
        QVERIFY(child<QLineEdit>(next, "sekundeT")->isEnabled());
        QVERIFY(child<QListWidget>(next, "ListColors")->isEnabled());
        QVERIFY(child<QComboBox>(next, "SubsequentPositionsC")->isEnabled());
        QVERIFY(child<QComboBox>(next, "AutoSkinCombo")->isEnabled());
        QCOMPARE(child<QLabel>(next, "opacityL")->text(), QStringLiteral("&Opacity: 65%"));
        // 65% of 255 is 165.75, which rounds to 166.
        QCOMPARE(next->windowOpacity(), 166 / 255.0);
        // Checking sessionC wrote the autostart entry for this executable.
        QCOMPARE(contentOf(sessionStartEntryPath()), sessionStartEntry(QCoreApplication::applicationFilePath()));
        next->close();
        QTRY_VERIFY(!next);
    }

    // The start with the session is the user's autostart entry: written when checked, removed
    // when unchecked, and one the desktop's own settings turned off reads as unchecked and is
    // written anew when checked. Untouched, apply leaves a foreign entry as it is.
    void startWithTheSessionIsTheAutostartEntry()
    {
        const QString entry = sessionStartEntryPath();
        // The entry is the user's own autostart file under XDG_CONFIG_HOME.
        QCOMPARE(entry, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/mailwick.desktop"));
        QVERIFY(!readOptions().startWithSession);

        QPointer<optionsF> w = showOptions();
        child<QCheckBox>(w, "sessionC")->setChecked(true);
        w->apply();
        QTRY_VERIFY(!w);
        const QByteArray written = contentOf(entry);
        QVERIFY(written.startsWith("[Desktop Entry]\nType=Application\n"));
        QVERIFY(written.contains("\nExec=" + QCoreApplication::applicationFilePath().toUtf8() + " -Schedule\n"));
        QVERIFY(readOptions().startWithSession);

        w = showOptions();
        QVERIFY(child<QCheckBox>(w, "sessionC")->isChecked());
        child<QCheckBox>(w, "sessionC")->setChecked(false);
        w->apply();
        QTRY_VERIFY(!w);
        QVERIFY(!QFile::exists(entry));

        // An entry the desktop hid with Hidden=true reads as not starting with the session.
        writeTestFile(entry, "[Desktop Entry]\nExec=mailwick -Schedule\nHidden=true\n");
        QVERIFY(!readOptions().startWithSession);
        w = showOptions();
        QVERIFY(!child<QCheckBox>(w, "sessionC")->isChecked());
        // Applied without touching the box, the foreign entry is left byte for byte.
        w->apply();
        QTRY_VERIFY(!w);
        QCOMPARE(contentOf(entry), QByteArray("[Desktop Entry]\nExec=mailwick -Schedule\nHidden=true\n"));
        w = showOptions();
        // Checking the box again writes a fresh entry, without the Hidden line.
        child<QCheckBox>(w, "sessionC")->setChecked(true);
        w->apply();
        QTRY_VERIFY(!w);
        QVERIFY(readOptions().startWithSession);
        QVERIFY(!contentOf(entry).contains("Hidden"));
        // The entry is removed here, once the test has finished with it.
        QVERIFY(QFile::remove(entry));
    }

    void desktopExecQuoting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        // A path with no special characters is written as it is. A blank makes it quoted.
        QTest::addRow("plain") << "/usr/bin/mailwick" << "/usr/bin/mailwick";
        QTest::addRow("blank") << "/opt/mail wick/mailwick" << "\"/opt/mail wick/mailwick\"";
        // Inside quotes, $ and " get a backslash, and the value's own escaping doubles that
        // backslash: the result has two backslashes before each. A backslash in the path becomes
        // four.
        QTest::addRow("dollar and quote") << "/a$b\"c/mailwick" << "\"/a\\\\$b\\\\\"c/mailwick\"";
        // % is doubled, with no quotes needed.
        QTest::addRow("per cent") << "/a%b/mailwick" << "/a%%b/mailwick";
        QTest::addRow("backslash") << "/a\\b/mailwick" << "\"/a\\\\\\\\b/mailwick\"";
    }
    void desktopExecQuoting()
    {
        QFETCH(QString, program);
        QTEST(desktopExecProgram(program), "exec");
    }

    void subsequentListFollowsInitialPosition_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<bool>("enabled");
        const QStringList items = initialPositionItems();
        for (int i = 0; i < items.size(); ++i)
            QTest::addRow("%s", qPrintable(items[i])) << i << (i != 0 && i != 3);
    }
    void subsequentListFollowsInitialPosition()
    {
        QFETCH(int, initial);
        QPointer<optionsF> w = showOptions();
        // Changing the index sends the change that enables or disables the subsequent list.
        child<QComboBox>(w, "InitialPositionC")->setCurrentIndex(initial);
        QTEST(child<QComboBox>(w, "SubsequentPositionsC")->isEnabled(), "enabled");
    }

    void controlsFollowTheirSwitches()
    {
        QPointer<optionsF> w = showOptions();
        auto *styleC = child<QComboBox>(w, "styleC");
        // Flat (0) enables the colour list and its label; Beveled (1) disables them again.
        styleC->setCurrentIndex(0);
        QVERIFY(child<QListWidget>(w, "ListColors")->isEnabled());
        QVERIFY(child<QLabel>(w, "colorL")->isEnabled());
        styleC->setCurrentIndex(1);
        QVERIFY(!child<QListWidget>(w, "ListColors")->isEnabled());

        auto *sekundeC = child<QCheckBox>(w, "sekundeC");
        // Each click toggles the box. The dependent controls follow both ways.
        sekundeC->click();
        QVERIFY(child<QLineEdit>(w, "sekundeT")->isEnabled() && child<QLabel>(w, "sekundeL")->isEnabled());
        sekundeC->click();
        QVERIFY(!child<QLineEdit>(w, "sekundeT")->isEnabled());

        auto *autoSkin = child<QCheckBox>(w, "AutoSkinCheck");
        autoSkin->click();
        QVERIFY(child<QComboBox>(w, "AutoSkinCombo")->isEnabled());
        autoSkin->click();
        QVERIFY(!child<QComboBox>(w, "AutoSkinCombo")->isEnabled());

        child<QSlider>(w, "opacityS")->setValue(40);
        QCOMPARE(child<QLabel>(w, "opacityL")->text(), QStringLiteral("&Opacity: 40%"));
        // 40% of 255 is exactly 102.
        QCOMPARE(w->windowOpacity(), 102 / 255.0);
    }

    void cancelWritesNothing()
    {
        QVERIFY(writeSetting(setting::OpacityLevel, QStringLiteral("80")));
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("20")));
        // The colour is stored as &H hexadecimal, so a cancel that rewrote the file, even
        // unchanged in meaning, would show up as different bytes.
        QVERIFY(writeSetting(setting::BackgroundColor, QStringLiteral("&HC0C0")));
        const QByteArray before = contentOf(settingsFilePath());
        QPointer<optionsF> w = showOptions();
        child<QSlider>(w, "opacityS")->setValue(30);
        child<QCheckBox>(w, "sekundeC")->setChecked(false);
        child<QCheckBox>(w, "zvukC")->setChecked(true);
        child<QComboBox>(w, "InitialPositionC")->setCurrentIndex(3);
        child<QLineEdit>(w, "ekstensijaT")->setText(QStringLiteral("txt"));
        // The preview changed the window itself at once.
        QCOMPARE(w->windowOpacity(), 77 / 255.0);
        child<QPushButton>(w, "cancelD")->click();
        QTRY_VERIFY(!w);
        // The file is unchanged byte for byte.
        QCOMPARE(contentOf(settingsFilePath()), before);
    }

    // Apply with a settings file that cannot be written: a message names the file, the window
    // stays with the user's choices in it, nothing is written; once it can be, apply saves.
    void applyThatCannotSaveSaysSoAndStays_data()
    {
        QTest::addColumn<bool>("quietNow");
        QTest::addRow("settings") << false;
        QTest::addRow("settings and a quiet time") << true;
    }
    void applyThatCannotSaveSaysSoAndStays()
    {
        QFETCH(bool, quietNow);
        QVERIFY(QDir().mkpath(settingsFilePath() + QStringLiteral("/inside"))); // stops root too
        QPointer<optionsF> w = showOptions();
        child<QSlider>(w, "opacityS")->setValue(30);
        child<QCheckBox>(w, "quietNowC")->setChecked(quietNow);
        {
            // Records message boxes shown while it lives. Apply must show exactly one warning
            // naming the settings file.
            BoxWatcher boxes;
            w->apply();
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen.first().icon, QMessageBox::Warning);
            QVERIFY2(boxes.firstText().contains(settingsFilePath()), qPrintable(boxes.firstText()));
        }
        // The window stays open with the user's choices still set.
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(child<QSlider>(w, "opacityS")->value(), 30);
        QCOMPARE(child<QCheckBox>(w, "quietNowC")->isChecked(), quietNow);
        // The opacity reads back as kSettingError, so nothing was written. The quiet time is not
        // started either.
        QCOMPARE(readSetting(setting::OpacityLevel), kSettingError);
        QVERIFY(!readQuietTime().set);

        // Once the directory is gone the file can be written, so the same window's apply saves and
        // closes.
        QVERIFY(QDir(settingsFilePath()).removeRecursively());
        w->apply();
        QTRY_VERIFY(!w);
        QCOMPARE(readSetting(setting::OpacityLevel), QStringLiteral("30"));
        QCOMPARE(readQuietTime().set, quietNow);
    }

    // A user at a desktop: the program started with -Options, driven by keys typed into the
    // active window, whichever control has the focus.
    void userChangesEverySettingWithKeys()
    {
        // The test is skipped where the display or the tools are missing.
        if (!ManagedDisplay::available() || !haveTool(QStringLiteral("xdotool"))
            || !haveTool(QStringLiteral("import")))
            MAILWICK_SKIP_MISSING("needs Xvfb, openbox, xprop, xdotool and ImageMagick");
        ManagedDisplay display;
        QVERIFY(display.start());
        QProcessEnvironment environment = display.environment;
        // The program shares this test's settings file.
        for (const char *name : {"XDG_CONFIG_HOME", "MAILWICK_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QLatin1String(name), qEnvironmentVariable(name));

        QProcess program;
        program.setProcessEnvironment(environment);
        // MAILWICK_EXECUTABLE is started with -Options. The test drives it only from outside.
        program.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Options")});
        QVERIFY(program.waitForStarted());
        const QStringList found = waitForWindows(QStringLiteral("Options"), 1, program.processId(), environment);
        QVERIFY(!found.isEmpty());
        const QString window = found.first();
        QVERIFY(xdotool(environment, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
        // Keys are sent only once the Options window is active, so they reach it.
        QTRY_COMPARE_WITH_TIMEOUT(runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, environment),
                                  window, 10000);

        // What a user sees with nothing stored: the window's caption bar is drawn at its top.
        const QPoint start = windowPosition(environment, window);
        // Samples a pixel 5,5 inside the window from a root screenshot. A failed shot gives an
        // invalid colour, which never equals the expected one, so the wait keeps trying.
        auto barColor = [&] {
            const QImage screen = screenshot(QStringLiteral("root"), environment);
            return screen.isNull() ? QColor() : screen.pixelColor(start + QPoint(5, 5));
        };
        QTRY_COMPARE_WITH_TIMEOUT(barColor(), QColor(0x1F, 0x3A, 0x68), 10000); // painted late under load
        // Nothing stored: the X opacity property is absent, or at 100.
        QCOMPARE(outsideOpacity(environment, window), 100);

        auto keys = [&](const QString &sequence) {
            return xdotool(environment, QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                    QStringLiteral("60")}
                                            + sequence.split(QLatin1Char(' ')));
        };
        // An access key clicks its check box a moment later (Qt animates the click): keys that
        // depend on a check box's new state follow a Space instead, which clicks at once.
        QVERIFY(keys(QStringLiteral("alt+v shift+Tab space")));                  // vocalize, animate
        // Tab into a line edit selects its 30, so typing replaces it. "a" and minus are refused by
        // the seconds filter, 4 5 gives 45, BackSpace leaves 4, and 7 makes 47.
        QVERIFY(keys(QStringLiteral("Tab Tab space Tab a minus 4 5 BackSpace 7"))); // time-out 47
        // An access key that focuses a line edit also selects its text, so "eml" replaces MSG.
        QVERIFY(keys(QStringLiteral("alt+m e m l")));                            // extension
        QVERIFY(keys(QStringLiteral("alt+p alt+q alt+f")));                      // no pause, quiet, pointer's screen
        // Up moves the style from Beveled (1) to Flat (0), which enables the colour list.
        QVERIFY(keys(QStringLiteral("alt+d Up")));                               // flat
        // Alt+W checks the border, Tab reaches the colour list, and two Downs go from <Default> to
        // item 2, the blue written as 16744703.
        QVERIFY(keys(QStringLiteral("alt+w Tab Down Down")));                    // border, blue
        // Up moves from Upper Right Corner (5) to 4.
        QVERIFY(keys(QStringLiteral("alt+i Up")));                               // lower right
        // Down moves the subsequent positions from 2 to 3.
        QVERIFY(keys(QStringLiteral("alt+s Down")));                             // cascade
        // The slider has the focus: Alt+arrows move the window, not the slider.
        QVERIFY(keys(QStringLiteral("Tab alt+Left alt+Left alt+Left alt+Up alt+Up")));
        // Six Page Down presses take the slider from 100 to 40, 10 each.
        QVERIFY(keys(QStringLiteral("Next Next Next Next Next Next")));          // opacity 40
        // Tab reaches the auto skin check box and space checks it. Tab then reaches the criterion,
        // and two Downs take it from 0 to 2.
        QVERIFY(keys(QStringLiteral("Tab space Tab Down Down")));                // auto skin by domain
        // Up moves the badge from 1 to 0, kept messages.
        QVERIFY(keys(QStringLiteral("alt+b Up")));                               // the badge counts kept messages

        QTRY_COMPARE_WITH_TIMEOUT(outsideOpacity(environment, window), 40, 10000);
        // The Alt+arrow presses moved the window by (-8, -5) from where it opened.
        const QPoint moved = start + QPoint(-8, -5);
        QTRY_COMPARE_WITH_TIMEOUT(windowPosition(environment, window), moved, 10000);

        // Dragged by its caption.
        const QPoint grip = moved + QPoint(40, 8);
        const QPoint drop = grip + QPoint(60, 50);
        QVERIFY(xdotool(environment, {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                      QString::number(grip.x()), QString::number(grip.y()),
                                      QStringLiteral("mousedown"), QStringLiteral("1"),
                                      QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                      QString::number(drop.x()), QString::number(drop.y()),
                                      QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTRY_COMPARE_WITH_TIMEOUT(windowPosition(environment, window), moved + QPoint(60, 50), 10000);
        QCOMPARE(QFile::exists(settingsFilePath()), false); // nothing written before apply

        // Return applies, and the process must then end with exit code 0.
        QVERIFY(keys(QStringLiteral("Return")));
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        // Read back from the file and turned into writes again, to compare in the fixed order. The
        // status icon was not touched and stays 1.
        QCOMPARE(writtenLines(optionsWrites(readOptions())),
                 QStringList({"SoundNotification=1", "PlayAnimation=1", "BackgroundColor=16744703",
                              "TimeOut=47", "MessageFileExtension=eml", "InitialPosition=4",
                              "SubsequentPositions=3", "WindowStyle=0", "WindowBorder=1",
                              "OpacityLevel=40", "AutoSkin=2", "PauseOnHover=0",
                              "QuietWhenFullScreen=1", "DialogScreen=1", "StatusIcon=1", "BadgeShows=0"}));
        QCOMPARE(readSetting(setting::TimeOut), QStringLiteral("47"));

        // The next window opens with what was applied; Escape leaves without writing.
        const QByteArray applied = contentOf(settingsFilePath());
        QProcess again;
        again.setProcessEnvironment(environment);
        again.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Options")});
        QVERIFY(again.waitForStarted());
        const QStringList next = waitForWindows(QStringLiteral("Options"), 1, again.processId(), environment);
        QVERIFY(!next.isEmpty());
        // The next window opens at 40% opacity from the start, read from the applied setting.
        QCOMPARE(outsideOpacity(environment, next.first()), 40);
        QVERIFY(xdotool(environment, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), next.first()}));
        // Alt+V changes a control, and Escape still leaves without writing.
        QVERIFY(keys(QStringLiteral("alt+v Escape")));
        QVERIFY(again.waitForFinished(20000));
        QCOMPARE(contentOf(settingsFilePath()), applied);
    }

    // The watched folders' buttons, pressed as a user does (clicked, which gives a button the
    // focus, or by its access key), each followed by Return: Return applies whichever of them
    // has the focus. A path that is no mailbox is refused at once, its reason beside the list,
    // where a screen reader reads it.
    // Steps: "click <name>" (the control a screen reader names so, "item <path>" an item of
    // the list), "choose <path>" (typed into the chooser), "close chooser", or keys for xdotool.
    void returnAppliesAfterEachFolderButton_data()
    {
        QTest::addColumn<QStringList>("storedBefore");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("refusal"); // the label's text after the steps; empty: none
        QTest::addColumn<QStringList>("storedAfter");
        // Each row gives the watched folders before, the steps, the refusal text or empty, and the
        // folders stored after Return.
        QTest::addRow("Add mbox clicked")
            << QStringList{} << QStringList{"click Add mbox...", "choose mbox"} << "" << QStringList{"mbox"};
        QTest::addRow("Add mbox by its key")
            << QStringList{} << QStringList{"alt+x", "choose mbox"} << "" << QStringList{"mbox"};
        // Closing the chooser without choosing leaves the stored list as it was.
        QTest::addRow("Add mbox, chooser closed")
            << QStringList{"mbox"} << QStringList{"click Add mbox...", "close chooser"} << "" << QStringList{"mbox"};
        QTest::addRow("Add Folder clicked")
            << QStringList{} << QStringList{"click Add Folder...", "choose Maildir"} << "" << QStringList{"Maildir"};
        // Clicking the item selects it, so Remove takes that one.
        QTest::addRow("Remove clicked")
            << QStringList{"Maildir", "mbox"} << QStringList{"click item Maildir", "click Remove"}
            << "" << QStringList{"mbox"};
        // note.txt does not begin with a "From " line, so it is refused with the reason shown
        // beside the list.
        QTest::addRow("Add mbox refused")
            << QStringList{} << QStringList{"click Add mbox...", "choose note.txt"}
            << "Not added, note.txt: it is no mbox file (it does not begin with a \"From \" line)." << QStringList{};
        // Documents has no new and cur folders, so it is refused as a Maildir.
        QTest::addRow("Add Folder refused")
            << QStringList{"mbox"} << QStringList{"click Add Folder...", "choose Documents"}
            << "Not added, Documents: it is no Maildir (no new and cur folders in it)." << QStringList{"mbox"};
    }
    void returnAppliesAfterEachFolderButton()
    {
        QFETCH(QStringList, storedBefore);
        QFETCH(QStringList, steps);
        QFETCH(QString, refusal);
        QFETCH(QStringList, storedAfter);
        if (!ManagedDisplay::available() || !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs Xvfb, openbox and xdotool");
        if (!atspiAvailable())
            MAILWICK_SKIP_MISSING("needs at-spi2-core and gir1.2-atspi-2.0");
        const QString root = temporaryRoot() + QStringLiteral("/mail");
        // Maildir gets new, cur and tmp. Documents is an empty folder.
        for (const char *part : {"/Maildir/new", "/Maildir/cur", "/Maildir/tmp", "/Documents"})
            QDir().mkpath(root + QLatin1String(part));
        writeTestFile(root + QStringLiteral("/mbox"), "From ann@example.org  Sat Dec 12 16:07:28 2026\n\n");
        writeTestFile(root + QStringLiteral("/note.txt"), "Subject: no mailbox\n\n");
        // Turns names into paths under the mail root, the form the setting stores and the list
        // shows.
        const auto paths = [&](const QStringList &names) {
            QStringList full;
            for (const QString &name : names)
                full.append(root + QLatin1Char('/') + name);
            return full;
        };
        if (!storedBefore.isEmpty())
            QVERIFY(writeList(setting::WatchFolders, paths(storedBefore)));

        ManagedDisplay display;
        QVERIFY(display.start());
        QProcessEnvironment environment = display.environment;
        for (const char *name : {"XDG_CONFIG_HOME", "MAILWICK_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QLatin1String(name), qEnvironmentVariable(name));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Options")});
        QVERIFY(program.waitForStarted());
        const QStringList found = waitForWindows(QStringLiteral("Options"), 1, program.processId(), environment);
        QVERIFY(!found.isEmpty());
        QVERIFY(xdotool(environment, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), found.first()}));
        const auto activeIs = [&](const QString &window) {
            return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, environment) == window;
        };
        QTRY_VERIFY_WITH_TIMEOUT(activeIs(found.first()), 10000);
        const auto keys = [&](const QString &sequence) {
            return xdotool(environment, QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")}
                                            + sequence.split(QLatin1Char(' ')));
        };
        // The chooser is a window of its own, named by what it chooses.
        const auto chooser = [&] {
            QStringList shown;
            for (const char *title : {"Watch an mbox file", "Watch a Maildir"})
                shown += windowsTitled(QLatin1String(title), program.processId(), environment);
            return shown.isEmpty() ? QString() : shown.first();
        };
        for (const QString &step : std::as_const(steps)) {
            if (step == QLatin1String("close chooser") || step.startsWith(QLatin1String("choose "))) {
                QString window;
                // The chooser is found and active before keys are typed into it.
                QTRY_VERIFY_WITH_TIMEOUT(!(window = chooser()).isEmpty(), 20000);
                QTRY_VERIFY_WITH_TIMEOUT(activeIs(window), 10000);
                if (step.startsWith(QLatin1String("choose "))) {
                    // The file name box has the focus; a whole path there is taken as it stands.
                    QVERIFY(keys(QStringLiteral("ctrl+a")));
                    QVERIFY(xdotool(environment, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                  root + QLatin1Char('/') + step.mid(7)}));
                    QVERIFY(keys(QStringLiteral("Return")));
                } else {
                    QVERIFY(keys(QStringLiteral("Escape")));
                }
                // Each chooser step ends with the Options window active again, so the next step's
                // keys reach it.
                QTRY_VERIFY_WITH_TIMEOUT(activeIs(found.first()), 20000);
            } else if (step.startsWith(QLatin1String("click "))) {
                QString name = step.mid(6);
                // List items are named by their full path, so "item Maildir" becomes the Maildir's
                // path.
                if (name.startsWith(QLatin1String("item ")))
                    name = root + QLatin1Char('/') + name.mid(5);
                // Clicked at the centre of the control's accessible rectangle. A click also gives
                // a button the focus, which is what Return meets afterwards.
                waitForAccessibleName(program.processId(), name);
                const QRect place = accessibleRect(program.processId(), name);
                QVERIFY2(!place.isEmpty(), qPrintable(name));
                QVERIFY(xdotool(environment, {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                              QString::number(place.center().x()), QString::number(place.center().y()),
                                              QStringLiteral("click"), QStringLiteral("1")}));
            } else {
                QVERIFY(keys(step));
            }
        }
        // The refusal is looked for as a label in the window, where a screen reader reads it.
        if (!refusal.isEmpty()) {
            const QList<AccessibleNode> nodes = waitForAccessibleName(program.processId(), refusal);
            const AccessibleNode *label = findAccessible(nodes, refusal);
            QVERIFY2(label, "the reason is not in the window");
            QCOMPARE(label->role, QStringLiteral("label"));
        }
        QVERIFY(keys(QStringLiteral("Return")));
        // Finishing within 20 seconds shows that Return applied, whichever button had the focus.
        QVERIFY2(program.waitForFinished(20000), "Return did not apply");
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(readList(setting::WatchFolders), paths(storedAfter));
    }

    // The quiet time's own check box, typed into the window of "mailwick -Options": shown
    // checked while quiet, and apply starts or ends the quiet time only when it was changed.
    void quietNowWithKeys_data()
    {
        QTest::addColumn<QString>("until");     // stored QuietUntil, since 1000; empty: none
        QTest::addColumn<QString>("reminders"); // stored QuietReminders
        QTest::addColumn<bool>("shownChecked");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("untilAfter");
        QTest::addColumn<int>("remindersAfter");
        QTest::addColumn<bool>("summary");
        // No quiet time stored. Alt+U checks the box, and apply starts one that lasts until
        // unchecked, stored as 0 with 0 reminders.
        QTest::addRow("none, checked: until unchecked")
            << "" << "" << false << "alt+u Return" << "0" << 0 << false;
        // A quiet time until resumed shows checked. Unchecking it ends it, QuietUntil reads as
        // kSettingError, and a summary window follows.
        QTest::addRow("until resumed, unchecked: ends with its summary")
            << "0" << "1" << true << "alt+u Return" << QString(kSettingError) << 0 << true;
        // Shown checked. A bare Return leaves QuietUntil and the reminder count as they were
        // stored.
        QTest::addRow("for a while, left as it is")
            << "4102444800" << "1" << true << "Return" << "4102444800" << 1 << false;
        // This stored quiet time shows unchecked. Checking it starts a new one, with until 0 and
        // reminders 0.
        QTest::addRow("ran out, checked: a new one")
            << "1060" << "2" << false << "alt+u Return" << "0" << 0 << false;
    }
    void quietNowWithKeys()
    {
        QFETCH(QString, until);
        QFETCH(QString, reminders);
        QFETCH(bool, shownChecked);
        QFETCH(QString, keys);
        if (!ManagedDisplay::available() || !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs Xvfb, openbox and xdotool");
        if (!until.isEmpty()) {
            QVERIFY(writeSetting(setting::QuietSince, QStringLiteral("1000")));
            QVERIFY(writeSetting(setting::QuietUntil, until));
            QVERIFY(writeSetting(setting::QuietReminders, reminders));
        }
        // A kept message that must still exist however the quiet time ends.
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: kept while quiet\n\n");
        {
            // The box's first state is checked in this process. The window is closed before the
            // program is started.
            QPointer<optionsF> w = new optionsF;
            QCOMPARE(child<QCheckBox>(w, "quietNowC")->isChecked(), shownChecked);
            w->close();
            QTRY_VERIFY(!w);
        }

        ManagedDisplay display;
        QVERIFY(display.start());
        QProcessEnvironment environment = display.environment;
        for (const char *name : {"XDG_CONFIG_HOME", "MAILWICK_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QLatin1String(name), qEnvironmentVariable(name));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Options")});
        QVERIFY(program.waitForStarted());
        const QStringList found = waitForWindows(QStringLiteral("Options"), 1, program.processId(), environment);
        QVERIFY(!found.isEmpty());
        QVERIFY(xdotool(environment, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), found.first()}));
        QTRY_COMPARE_WITH_TIMEOUT(runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, environment),
                                  found.first(), 10000);
        // 200 ms between keys, so the access key's click has happened before Return applies.
        QVERIFY(xdotool(environment, QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                 QStringLiteral("200")}
                                         + keys.split(QLatin1Char(' '))));

        QFETCH(bool, summary);
        // Ending a quiet time shows a summary window titled Mailwick. The process ends only after
        // it is closed with Return.
        if (summary) {
            // The process stays for its summary, which the user closes.
            const QStringList shown = waitForWindows(QStringLiteral("Mailwick"), 1, program.processId(), environment);
            QVERIFY(!shown.isEmpty());
            QVERIFY(xdotool(environment, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown.first()}));
            QVERIFY(xdotool(environment, {QStringLiteral("key"), QStringLiteral("Return")}));
        }
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        QTEST(readSetting(setting::QuietUntil), "untilAfter");
        QTEST(readQuietTime().reminders, "remindersAfter");
        // A quiet time set now, other than the one left as stored, began after 1000, so it was
        // started by this apply.
        if (readQuietTime().set && until != QLatin1String("4102444800"))
            QVERIFY(readQuietTime().since > 1000); // started by the apply, not carried on
        QVERIFY(QFile::exists(messagesFolder() + QStringLiteral("message_1.MSG")));
    }

private:
    // The first top-level optionsF, or null when none is left. cleanup waits on this.
    static optionsF *findOptions()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *o = qobject_cast<optionsF *>(w))
                return o;
        }
        return nullptr;
    }
};

MAILWICK_TEST_MAIN(OptionsTest)
#include "tst_options.moc"
