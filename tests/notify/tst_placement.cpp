/*
 * Checks how notification dialogs are positioned and how the placement state between dialogs is
 * stored and shared. placeDialog turns a PlacementInput (the initial and subsequent position
 * choices, whether this is the first dialog, the previous position, the screen and the dialog
 * size) into a DialogPosition. placementInput builds that input from PlacementSettings, which are
 * read from and written to the settings. A per-display record file lists the boxes that each
 * process shows, and PlacementRecordFile guards that file with a lock and a time limit.
 */
#include "TestEnvironment.h"
#include "notify/Placement.h"
#include "notify/PlacementRecord.h"
#include "platform/PlacementRecordFile.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include "settings/Settings.h"

using namespace mailwick;
using namespace mailwick::test;

// The examples use a 1280 by 960 pixel screen and the standard dialog, in twips.
constexpr int SW = 19200;
// 960 pixels at 15 twips each; the lower rows in the expected values sit 800 twips above SH - H,
// so the lowest top is 14400 - 1110 - 800 = 12490.
constexpr int SH = 14400;
// Every row uses this dialog size, so one step along a row is 4935 and one step down a column is
// 1110. The rightmost left edge is 19200 - 4935 = 14265.
constexpr int W = 4935;
constexpr int H = 1110;

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    // The initial codes follow the row names: 0 over previous, 1 upper left, 2 lower left, 3
    // centre, 4 lower right, 5 upper right. The subsequent codes are 0 over previous, 1 spread
    // horizontally, 2 spread vertically, 3 cascade. Any other code leaves the dialog where it
    // stands.
    void place_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("subsequent");
        QTest::addColumn<bool>("first");
        // L0 and T0 are the previous dialog's left and top, as stored; the subsequent rule is
        // applied to them.
        QTest::addColumn<int>("L0");
        QTest::addColumn<int>("T0");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        // The dialog stands at 111, 222 before it is placed.

        // First dialog: the initial position alone.
        QTest::addRow("first, over previous, nothing stored") << 0 << 3 << true << 0 << 0 << 0 << 0;
        // A first dialog ignores the subsequent rule, and initial 0 reuses the stored position
        // unchanged.
        QTest::addRow("first, over previous") << 0 << 1 << true << 700 << 900 << 700 << 900;
        QTest::addRow("first, upper left") << 1 << 1 << true << 700 << 900 << 0 << 0;
        QTest::addRow("first, lower left") << 2 << 1 << true << 700 << 900 << 0 << 12490;
        // Centred: (19200 - 4935) / 2 = 7132.5 rounds to 7133, and (14400 - 1110) / 2 = 6645.
        QTest::addRow("first, centre") << 3 << 1 << true << 700 << 900 << 7133 << 6645;
        QTest::addRow("first, lower right") << 4 << 1 << true << 0 << 0 << 14265 << 12490;
        QTest::addRow("first, upper right") << 5 << 1 << true << 0 << 0 << 14265 << 0;
        // An initial code outside 0 to 5 keeps the current 111, 222, even for a first dialog.
        QTest::addRow("first, unknown initial keeps") << 6 << 1 << true << 700 << 900 << 111 << 222;

        // Spread horizontally.
        QTest::addRow("lower right, row 1 dialog 2") << 4 << 1 << false << 14265 << 12490 << 9330 << 12490;
        QTest::addRow("lower right, row 1 dialog 3") << 4 << 1 << false << 9330 << 12490 << 4395 << 12490;
        // 4395 - 4935 is below 0, so the row starts again at the right edge, one height higher:
        // 12490 - 1110 = 11380.
        QTest::addRow("lower right, new row") << 4 << 1 << false << 4395 << 12490 << 14265 << 11380;
        // 4935 - 4935 = 0 still fits, so the limit is inclusive.
        QTest::addRow("lower right, exactly room") << 4 << 1 << false << 4935 << 12490 << 0 << 12490;
        // 1109 - 1110 would be above the screen, so the rows start again at the bottom.
        QTest::addRow("lower right, rows wrap") << 4 << 1 << false << 4395 << 1109 << 14265 << 12490;
        QTest::addRow("upper left, row") << 1 << 1 << false << 0 << 0 << 4935 << 0;
        // 9330 + 4935 = 14265 is exactly the rightmost left edge and still fits; at 9331 the next
        // row begins at left 0 and top 1110.
        QTest::addRow("upper left, exactly room") << 1 << 1 << false << 9330 << 0 << 14265 << 0;
        QTest::addRow("upper left, new row") << 1 << 1 << false << 9331 << 0 << 0 << 1110;
        // 11381 + 1110 = 12491 passes the lowest top of 12490, so placement goes back to 0, 0;
        // 11380 still gives a last row at 12490.
        QTest::addRow("upper left, rows wrap") << 1 << 1 << false << 14265 << 11381 << 0 << 0;
        QTest::addRow("upper left, last row") << 1 << 1 << false << 14265 << 11380 << 0 << 12490;
        QTest::addRow("lower left, new row") << 2 << 1 << false << 14265 << 12490 << 0 << 11380;
        QTest::addRow("lower left, rows wrap") << 2 << 1 << false << 14265 << 1000 << 0 << 12490;
        QTest::addRow("upper right, row") << 5 << 1 << false << 14265 << 0 << 9330 << 0;
        QTest::addRow("upper right, new row") << 5 << 1 << false << 4395 << 0 << 14265 << 1110;
        QTest::addRow("upper right, last row") << 5 << 1 << false << 4395 << 11380 << 14265 << 12490;
        QTest::addRow("upper right, rows wrap") << 5 << 1 << false << 4395 << 11381 << 14265 << 0;

        // Spread vertically.
        QTest::addRow("upper left, new column") << 1 << 2 << false << 0 << 12000 << 4935 << 0;
        QTest::addRow("upper left, exactly room") << 1 << 2 << false << 0 << 11380 << 0 << 12490;
        // A new column would start at 14265 + 4935, past the rightmost edge, so the columns wrap
        // to the left edge.
        QTest::addRow("upper left, columns wrap") << 1 << 2 << false << 14265 << 12000 << 0 << 0;
        QTest::addRow("upper right, column") << 5 << 2 << false << 14265 << 0 << 14265 << 1110;
        QTest::addRow("upper right, new column") << 5 << 2 << false << 14265 << 11381 << 9330 << 0;
        QTest::addRow("upper right, columns wrap") << 5 << 2 << false << 4000 << 12000 << 14265 << 0;
        QTest::addRow("lower left, column") << 2 << 2 << false << 0 << 12490 << 0 << 11380;
        QTest::addRow("lower left, exactly room") << 2 << 2 << false << 0 << 1110 << 0 << 0;
        // 1109 - 1110 is above the top, so a new column opens at left 4935 back at the bottom;
        // from 1110 the step to 0 still fits.
        QTest::addRow("lower left, new column") << 2 << 2 << false << 0 << 1109 << 4935 << 12490;
        QTest::addRow("lower left, columns wrap") << 2 << 2 << false << 14265 << 500 << 0 << 12490;
        QTest::addRow("lower right, column") << 4 << 2 << false << 14265 << 12490 << 14265 << 11380;
        QTest::addRow("lower right, new column") << 4 << 2 << false << 14265 << 1000 << 9330 << 12490;
        QTest::addRow("lower right, columns wrap") << 4 << 2 << false << 4000 << 1000 << 14265 << 12490;

        // Cascade, with no 16-bit limit: a wide screen runs past 32767 twips.
        QTest::addRow("lower left cascade") << 2 << 3 << false << 300 << 12490 << 450 << 12340;
        QTest::addRow("upper left cascade") << 1 << 3 << false << 300 << 400 << 450 << 550;
        // Cascading is not clamped to the screen: from 0, 0 the lower right cascade gives -150,
        // -150.
        QTest::addRow("lower right cascade") << 4 << 3 << false << 0 << 0 << -150 << -150;
        QTest::addRow("upper right cascade") << 5 << 3 << false << 300 << 400 << 150 << 550;
        // Values past 32767 are neither truncated nor wrapped, so the position type must hold more
        // than 16 bits.
        QTest::addRow("cascade left past 16 bits") << 1 << 3 << false << 32700 << 100 << 32850 << 250;
        QTest::addRow("cascade top past 16 bits") << 5 << 3 << false << 10 << 32767 << -140 << 32917;

        // Over previous and centre.
        QTest::addRow("over previous") << 4 << 0 << false << 300 << 400 << 300 << 400;
        QTest::addRow("centre over previous") << 3 << 0 << false << 300 << 400 << 300 << 400;
        // A centred initial position centres every later dialog too, unless the subsequent rule is
        // over previous.
        QTest::addRow("centre, spread horizontally") << 3 << 1 << false << 300 << 400 << 7133 << 6645;
        QTest::addRow("centre, spread vertically") << 3 << 2 << false << 300 << 400 << 7133 << 6645;
        QTest::addRow("centre, cascade") << 3 << 3 << false << 300 << 400 << 7133 << 6645;
        QTest::addRow("initial over previous, cascade") << 0 << 3 << false << 300 << 400 << 300 << 400;
        QTest::addRow("unknown subsequent") << 4 << 4 << false << 300 << 400 << 111 << 222;
        QTest::addRow("unknown initial, spread") << 7 << 1 << false << 300 << 400 << 111 << 222;
    }
    void place()
    {
        QFETCH(int, initial);
        QFETCH(int, subsequent);
        QFETCH(bool, first);
        QFETCH(int, L0);
        QFETCH(int, T0);
        PlacementInput in;
        // The choices are narrowed to qint16 here, as the settings hold them; the positions stay
        // plain int.
        in.initialPosition = qint16(initial);
        in.subsequentPositions = qint16(subsequent);
        in.firstDialog = first;
        in.previousLeft = L0;
        in.previousTop = T0;
        in.screen = QRect(0, 0, SW, SH);
        in.dialogWidth = W;
        in.dialogHeight = H;
        // The position the dialog holds before placement, returned unchanged wherever no rule
        // applies.
        in.currentLeft = 111;
        in.currentTop = 222;
        const DialogPosition p = placeDialog(in);
        QTEST(p.left, "left");
        QTEST(p.top, "top");
    }

    // Real screens, in twips: a primary screen right of another starts at its neighbour's
    // width, one below another at its height, and wide screens run past 16 bits of twips.
    void placeOnScreen_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("subsequent");
        QTest::addColumn<bool>("first");
        QTest::addColumn<int>("L0");
        QTest::addColumn<int>("T0");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        // Screen rectangles are in twips. For the right screen, the right edge is 28800 + 28800 =
        // 57600, so the lower right is left 57600 - 4935 = 52665 and top 16200 - 1110 - 800 =
        // 14290.
        const QRect rightOfAnother(28800, 0, 28800, 16200); // 1920 by 1080 at x = 1920
        const QRect belowAnother(0, 16200, 19200, 14400);   // 1280 by 960 at y = 1080
        const QRect uhd(0, 0, 57600, 32400);                // 3840 by 2160
        const QRect eightK(0, 0, 115200, 64800);            // 7680 by 4320

        QTest::addRow("right screen, lower right") << rightOfAnother << 4 << 0 << true << 0 << 0 << 52665 << 14290;
        QTest::addRow("right screen, upper left") << rightOfAnother << 1 << 0 << true << 0 << 0 << 28800 << 0;
        QTest::addRow("right screen, lower left") << rightOfAnother << 2 << 0 << true << 0 << 0 << 28800 << 14290;
        QTest::addRow("right screen, upper right") << rightOfAnother << 5 << 0 << true << 0 << 0 << 52665 << 0;
        // The centre is measured within the screen: 28800 + (28800 - 4935) / 2 = 40732.5, which
        // rounds to 40733.
        QTest::addRow("right screen, centre") << rightOfAnother << 3 << 0 << true << 0 << 0 << 40733 << 7545;
        QTest::addRow("right screen, later centre") << rightOfAnother << 3 << 1 << false << 0 << 0 << 40733 << 7545;
        QTest::addRow("right screen, row") << rightOfAnother << 4 << 1 << false << 52665 << 14290 << 47730 << 14290;
        // 33000 - 4935 = 28065 falls left of the screen's own edge at 28800, not at 0, so a new
        // row starts at 52665, 13180.
        QTest::addRow("right screen, row ends at its left edge")
            << rightOfAnother << 4 << 1 << false << 33000 << 14290 << 52665 << 13180;
        // 53475 + 4935 passes 52665, so the next row starts at the screen's left edge of 28800.
        QTest::addRow("right screen, lower left row wraps at its right edge")
            << rightOfAnother << 2 << 1 << false << 53475 << 14290 << 28800 << 13180;
        QTest::addRow("right screen, upper left row") << rightOfAnother << 1 << 1 << false << 28800 << 0 << 33735 << 0;
        // 500 - 1110 is above the top, and the new column at 30000 - 4935 = 25065 is left of
        // 28800, so the columns wrap back to the lower right corner.
        QTest::addRow("right screen, columns wrap") << rightOfAnother << 4 << 2 << false << 30000 << 500 << 52665 << 14290;
        QTest::addRow("lower screen, upper left") << belowAnother << 1 << 0 << true << 0 << 0 << 0 << 16200;
        QTest::addRow("lower screen, lower right") << belowAnother << 4 << 0 << true << 0 << 0 << 14265 << 28690;
        // The lower screen's bottom row is at 16200 + 14400 - 1110 - 800 = 28690; 27581 + 1110 =
        // 28691 passes it.
        QTest::addRow("lower screen, new column") << belowAnother << 1 << 2 << false << 0 << 27581 << 4935 << 16200;
        QTest::addRow("lower screen, column") << belowAnother << 1 << 2 << false << 0 << 27580 << 0 << 28690;
        QTest::addRow("lower screen, upper right new row") << belowAnother << 5 << 1 << false << 4395 << 16200 << 14265 << 17310;
        // 17000 - 1110 = 15890 is above the screen's top of 16200, so a new column opens at 4935
        // on the bottom row.
        QTest::addRow("lower screen, lower left column ends at its top")
            << belowAnother << 2 << 2 << false << 0 << 17000 << 4935 << 28690;
        QTest::addRow("3840 wide, lower right") << uhd << 4 << 0 << true << 0 << 0 << 52665 << 30490;
        QTest::addRow("3840 wide, row") << uhd << 4 << 1 << false << 52665 << 30490 << 47730 << 30490;
        // 115200 - 4935 = 110265 and 64800 - 1110 - 800 = 62890, both past 16 bits.
        QTest::addRow("7680 wide, lower right") << eightK << 4 << 0 << true << 0 << 0 << 110265 << 62890;
        QTest::addRow("7680 wide, cascade") << eightK << 4 << 3 << false << 110265 << 62890 << 110115 << 62740;
        QTest::addRow("7680 wide, cascade on") << eightK << 1 << 3 << false << 40000 << 30000 << 40150 << 30150;
    }
    void placeOnScreen()
    {
        QFETCH(QRect, screen);
        QFETCH(int, initial);
        QFETCH(int, subsequent);
        QFETCH(bool, first);
        QFETCH(int, L0);
        QFETCH(int, T0);
        PlacementSettings settings;
        settings.initialPosition = qint16(initial);
        settings.subsequentPositions = qint16(subsequent);
        settings.dialogLeft = L0;
        settings.dialogTop = T0;
        // A count of 1 marks the first dialog and 2 a later one, as the check on firstDialog
        // further down confirms.
        const DialogPosition p = placeDialog(placementInput(settings, first ? 1 : 2, screen, W, H, 111, 222));
        QTEST(p.left, "left");
        QTEST(p.top, "top");
    }

    // Only plain digits from 0 to 32767 are accepted. Anything else, including the text "error"
    // for a missing value, gives 0 here.
    void storedNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addRow("missing") << "error" << 0;
        QTest::addRow("empty") << "" << 0;
        QTest::addRow("plain") << "12490" << 12490;
        QTest::addRow("leading zeros") << "0000012" << 12;
        QTest::addRow("largest") << "32767" << 32767;
        QTest::addRow("too large") << "32768" << 0;
        QTest::addRow("far too large") << "99999999999999999999" << 0;
        QTest::addRow("negative") << "-120" << 0;
        QTest::addRow("decimal") << "12.5" << 0;
        // A leading blank already rejects the text, so no trimming takes place.
        QTest::addRow("blank") << " 12" << 0;
    }
    void storedNumber()
    {
        QFETCH(QString, text);
        // A choice whose missing value reads as 0.
        const GuardedSetting choice{{"Software\\Mailwick", "Sample"}, 0};
        QTEST(int(storedPlacementNumber(choice, text)), "value");
    }

    // Positions read back as they were written, however wide the screen.
    void storedPosition_data()
    {
        // Positions accept plain digits up to 100000000, so stored values from wide screens are
        // kept. Negative, decimal and larger values read as 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addRow("missing") << "error" << 0;
        QTest::addRow("plain") << "12490" << 12490;
        QTest::addRow("past 16 bits") << "52665" << 52665;
        QTest::addRow("7680 wide") << "110265" << 110265;
        QTest::addRow("largest") << "100000000" << 100000000;
        QTest::addRow("beyond any screen") << "100000001" << 0;
        QTest::addRow("far too large") << "99999999999999999999" << 0;
        QTest::addRow("negative") << "-120" << 0;
        QTest::addRow("decimal") << "12.5" << 0;
    }
    void storedPosition()
    {
        QFETCH(QString, text);
        QTEST(storedPlacementPosition(setting::DialogTop, text), "value");
    }

    // A settings file that does not name the placement lines dialogs up under each other
    // from the upper right corner; a stored choice is kept as it is.
    void placementDefaults_data()
    {
        // An empty cell means no line is written, which differs from writing an empty value.
        QTest::addColumn<QString>("initial");    // empty: not in the file
        QTest::addColumn<QString>("subsequent");
        QTest::addColumn<int>("initialRead");
        QTest::addColumn<int>("subsequentRead");
        // Missing choices default to upper right (5) and spread vertically (2).
        QTest::addRow("not in the file") << "" << "" << 5 << 2;
        QTest::addRow("over the previous window, stored") << "0" << "0" << 0 << 0;
        QTest::addRow("lower right, stored") << "4" << "1" << 4 << 1;
        // Unparseable or negative text falls back to the same defaults as a missing line, not to
        // 0.
        QTest::addRow("unreadable") << "abc" << "-1" << 5 << 2;
    }
    void placementDefaults()
    {
        QFETCH(QString, initial);
        QFETCH(QString, subsequent);
        // Each row starts from empty settings, so lines from the previous row cannot leak in.
        test::clearSettingsAndData();
        if (!initial.isEmpty())
            QVERIFY(writeSetting(setting::InitialPosition, initial));
        if (!subsequent.isEmpty())
            QVERIFY(writeSetting(setting::SubsequentPositions, subsequent));
        const PlacementSettings s = readPlacementSettings();
        QTEST(int(s.initialPosition), "initialRead");
        QTEST(int(s.subsequentPositions), "subsequentRead");
    }

    // What one dialog writes is what the next one reads; a dialog dragged off the left edge
    // leaves a position that reads as 0, one far down a tall screen reads as it was.
    void positionThroughSettings()
    {
        // With nothing stored, both positions read as 0.
        test::clearSettingsAndData();
        PlacementSettings s = readPlacementSettings();
        QCOMPARE(s.dialogLeft, 0);
        QCOMPARE(s.dialogTop, 0);

        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("4")));
        QVERIFY(writeSetting(setting::SubsequentPositions, QStringLiteral("1")));
        // Positions are written as text exactly as given; the checks below read back the raw
        // strings.
        writeDialogPosition(14265, 12490);
        QCOMPARE(readSetting(setting::DialogTop), QStringLiteral("12490"));
        QCOMPARE(readSetting(setting::DialogLeft), QStringLiteral("14265"));
        s = readPlacementSettings();
        const PlacementInput in = placementInput(s, 2, QRect(0, 0, SW, SH), W, H, 0, 0);
        // With a count of 2 the stored lower right corner is the previous dialog, so a horizontal
        // spread gives 14265 - 4935 = 9330.
        QCOMPARE(placeDialog(in), (DialogPosition{9330, 12490}));
        QVERIFY(placementInput(s, 1, QRect(0, 0, SW, SH), W, H, 0, 0).firstDialog);

        // The raw text keeps -300, but reading it through the position rules turns it into 0,
        // while 40000 passes because positions are not limited to 16 bits.
        writeDialogPosition(-300, 40000);
        QCOMPARE(readSetting(setting::DialogLeft), QStringLiteral("-300"));
        s = readPlacementSettings();
        QCOMPARE(s.dialogLeft, 0);
        QCOMPARE(s.dialogTop, 40000);
    }

    // The record of the boxes every process shows: lines of dead processes go, the last placed
    // is the highest sequence whatever the order, and a broken line never breaks the rest.
    void placementRecord_data()
    {
        // Each record line holds pid, left, top, width, height and sequence, separated by blanks.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QList<qint64>>("alivePids");
        QTest::addColumn<int>("liveCount");
        QTest::addColumn<QRect>("last");      // null: none
        QTest::addColumn<qint64>("next");
        // With no live boxes the next sequence starts at 1.
        QTest::addRow("empty") << QByteArray() << QList<qint64>{} << 0 << QRect() << qint64(1);
        QTest::addRow("one") << QByteArray("10 14265 0 4935 1110 1\n") << QList<qint64>{10} << 1
                             << QRect(14265, 0, 4935, 1110) << qint64(2);
        // Process 11 is not alive, so its line goes and two lines of process 10 remain; the
        // highest sequence, 3, is the last placed, and the next sequence is 4.
        QTest::addRow("dead process dropped, last of the living")
            << QByteArray("10 14265 0 4935 1110 1\n11 14265 1110 4935 1110 2\n10 14265 2220 4935 1110 3\n")
            << QList<qint64>{10} << 2 << QRect(14265, 2220, 4935, 1110) << qint64(4);
        QTest::addRow("last placed is the highest sequence, not the last line")
            << QByteArray("10 0 1110 4935 1110 7\n10 0 0 4935 1110 3\n") << QList<qint64>{10} << 2
            << QRect(0, 1110, 4935, 1110) << qint64(8);
        QTest::addRow("all dead") << QByteArray("10 0 0 4935 1110 5\n") << QList<qint64>{} << 0 << QRect()
                                  << qint64(1);
        // Lines that are rejected: wrong field count, non-numeric, negative pid, zero width, an
        // overflowing sequence, blank or binary lines, and a trailing extra field. Negative
        // coordinates are accepted, so only the last line survives.
        QTest::addRow("broken lines ignored")
            << QByteArray("garbage\n10 0 0 4935\n10 a 0 4935 1110 1\n-3 0 0 4935 1110 1\n10 0 0 0 1110 2\n"
                          "10 0 0 4935 1110 99999999999999999999\n\n\x01\xff 1 2\n"
                          "10 -150 -150 4935 1110 4 extra\n10 -150 300 4935 1110 4\n")
            << QList<qint64>{10} << 1 << QRect(-150, 300, 4935, 1110) << qint64(5);
        // Extra blanks and a trailing carriage return are tolerated.
        QTest::addRow("carriage returns and blanks")
            << QByteArray("  10   5  6 4935 1110  2 \r\n") << QList<qint64>{10} << 1 << QRect(5, 6, 4935, 1110)
            << qint64(3);
    }
    void placementRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QList<qint64>, alivePids);
        QFETCH(int, liveCount);
        QFETCH(QRect, last);
        QFETCH(qint64, next);
        // The liveness check is passed in, so the rows decide which pids count as alive without
        // needing real processes.
        const std::vector<PlacedBox> live =
            liveBoxes(parsePlacementRecord(record), [&](qint64 pid) { return alivePids.contains(pid); });
        QCOMPARE(int(live.size()), liveCount);
        const std::optional<PlacedBox> placed = lastPlaced(live);
        QCOMPARE(placed.has_value(), !last.isNull());
        if (placed)
            QCOMPARE(placed->rect, last);
        QCOMPARE(nextSequence(live), next);
        // Written and read back alike; a box struck leaves the others as they were.
        QCOMPARE(parsePlacementRecord(formatPlacementRecord(live)), live);
        if (placed) {
            // A box is identified by its pid and sequence together; removing it drops exactly one
            // entry.
            const std::vector<PlacedBox> rest = withoutBox(live, placed->pid, placed->sequence);
            QCOMPARE(int(rest.size()), liveCount - 1);
            QVERIFY(std::find(rest.begin(), rest.end(), *placed) == rest.end());
        }
    }

    // Anything but a plain file where the record belongs is set aside, never followed or
    // waited on; a link's target stays untouched.
    void recordFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("symlink") << "symlink";
        QTest::addRow("fifo") << "fifo";
        QTest::addRow("folder") << "folder";
    }
    void recordFileThatIsNoFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The name matches what a display ":0" produces, as the naming test below shows.
        const QString path = dir.filePath(QStringLiteral("mailwick-places-_0"));
        const QString target = dir.filePath(QStringLiteral("precious"));
        // A file of its own outside the record's path shows whether a link's target is ever
        // written through.
        QVERIFY(writeTestFile(target, "keep me\n").size() > 0);
        if (kind == QLatin1String("symlink"))
            QVERIFY(QFile::link(target, path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));
        {
            // The inner scope destroys the record, releasing whatever it holds, before the file is
            // inspected below.
            const PlacementRecordFile record(path.toStdString(), 500);
            QVERIFY(record.held());
            // The misplaced entry is not read, so the record starts empty, and writing still
            // succeeds.
            QCOMPARE(record.read(), std::string());
            QVERIFY(record.write("1 0 0 10 10 1\n"));
        }
        QCOMPARE(contentOf(target), QByteArray("keep me\n"));
        QCOMPARE(contentOf(path), QByteArray("1 0 0 10 10 1\n"));
        struct stat status;
        // lstat does not follow links, so this checks that the path itself has become a regular
        // file.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));
    }

    // A record another holds for good costs the wait, not the dialog.
    void recordHeldByAnother()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mailwick-places-_0"));
        QProcess holder;
        // The helper process keeps the lock for as long as it runs.
        QVERIFY(holdFileLock(holder, path));
        // Constructing with a short wait gives up rather than blocking, and a record that is not
        // held refuses to write.
        const PlacementRecordFile record(path.toStdString(), 200);
        QVERIFY(!record.held());
        QVERIFY(!record.write("x"));
        // The holder is killed so that the temporary folder can be removed after the test.
        holder.kill();
        holder.waitForFinished();
    }

    void recordNamedByDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("name");
        // The screen number after the dot is dropped, so all screens of one display share one
        // record.
        QTest::addRow("local") << ":0" << "mailwick-places-_0";
        QTest::addRow("screen of the same display") << ":0.1" << "mailwick-places-_0";
        QTest::addRow("host") << "host.example:12.0" << "mailwick-places-host.example_12";
        // Colons and slashes become underscores and dots are kept, so the name never contains a
        // path separator.
        QTest::addRow("path-like") << "/tmp/launch/../x:0" << "mailwick-places-_tmp_launch_.._x_0";
        // An empty DISPLAY gives the fixed suffix "none".
        QTest::addRow("none") << "" << "mailwick-places-none";
    }
    void recordNamedByDisplay()
    {
        QFETCH(QString, display);
        QFETCH(QString, name);
        const QByteArray saved = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLocal8Bit());
        const QString path = QString::fromStdString(placementRecordPath());
        // DISPLAY is restored before the comparison, because a failing QCOMPARE returns and would
        // skip the restore.
        qputenv("DISPLAY", saved);
        QCOMPARE(path.section(QLatin1Char('/'), -1), name);
    }
};

MAILWICK_TEST_CORE_MAIN(PlacementTest)
#include "tst_placement.moc"
