/*
 * Checks characterPlacement, which takes a dialog's left, top and width and a screen rectangle,
 * all in twips, and returns the character's direction and position. The rows cover which half of
 * the screen the dialog is in, the exact middle, rounding of halves, a screen with a non-zero
 * origin, and clamping to 16 bits.
 */
#include "TestEnvironment.h"
#include "companions/CharacterPlacement.h"

using namespace mailwick;

class CharacterPlacementTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the dialog's left, top and width, the screen's width and left, then the
    // expected direction, x and y. In the expected values every twips figure is divided by 16 and
    // rounded: for example 14000 gives 875, minus 100 on the right half.
    void placement_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("screenLeft");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // A 1280-pixel screen is 19200 twips; the dialog is 4935 twips wide.
        QTest::addRow("left half: character on the right") << 1500 << 1600 << 4935 << 19200 << 0 << 2
                                                            << 94 + 308 + 100 << 100;
        QTest::addRow("right half: character on the left") << 14000 << 9000 << 4935 << 19200 << 0 << 1
                                                            << 875 - 100 << 562;
        // 9600 is exactly 0 + 19200 / 2, and a dialog at the middle gets direction 1, as the right
        // half does.
        QTest::addRow("exactly the middle counts as right") << 9600 << 0 << 4935 << 19200 << 0 << 1
                                                             << 600 - 100 << 0;
        QTest::addRow("one twip left of the middle") << 9599 << 0 << 4935 << 19200 << 0 << 2
                                                      << 600 + 308 + 100 << 0;
        // With a width of 19201 the middle is 9600.5, so 9600 lies in the left half.
        QTest::addRow("odd screen width, middle at a half") << 9600 << 0 << 4935 << 19201 << 0 << 2
                                                             << 600 + 308 + 100 << 0;
        // Quotients ending in a half go to the even neighbour, each before the sum.
        QTest::addRow("halves to even: 8.5 and 2.5") << 136 << 40 << 40 << 19200 << 0 << 2
                                                     << 8 + 2 + 100 << 2;
        QTest::addRow("halves to even: 9.5 and 3.5") << 152 << 56 << 56 << 19200 << 0 << 2
                                                     << 10 + 4 + 100 << 4;
        // 137 / 16 is 8.5625 and 9 / 16 is 0.5625, which round up to 9 and 1.
        QTest::addRow("above a half rounds up") << 137 << 9 << 4935 << 19200 << 0 << 2
                                                << 9 + 308 + 100 << 1;
        // -200 / 16 is -12.5 and -8 / 16 is -0.5; each half goes to its even neighbour, giving -12
        // and 0.
        QTest::addRow("off the screen to the left") << -200 << -8 << 4935 << 19200 << 0 << 2
                                                    << -12 + 308 + 100 << 0;
        // A screen right of another: its middle is its origin plus half its width.
        QTest::addRow("right screen, its left half") << 30000 << 1600 << 4935 << 28800 << 28800 << 2
                                                     << 1875 + 308 + 100 << 100;
        // 43200 is exactly this screen's middle, 28800 + 14400, so it counts as the right half.
        QTest::addRow("right screen, its right half") << 43200 << 1600 << 4935 << 28800 << 28800 << 1
                                                      << 2700 - 100 << 100;
        // 2,000,000 / 16 is 125000, which does not fit a signed 16-bit value. Both coordinates are
        // held at 32767, and 100 is subtracted only after that.
        QTest::addRow("far off: kept in 16 bits") << 2000000 << 2000000 << 4935 << 19200 << 0 << 1
                                                  << 32767 - 100 << 32767;
    }
    void placement()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, screenWidth);
        QFETCH(int, screenLeft);
        // The screen's top and its height of 16200 twips stay fixed; only its left edge and width
        // vary between rows.
        const CharacterPlacement p = characterPlacement(left, top, width, QRect(screenLeft, 0, screenWidth, 16200));
        QTEST(int(p.direction), "direction");
        QTEST(int(p.left), "x");
        QTEST(int(p.top), "y");
    }
};

MAILWICK_TEST_CORE_MAIN(CharacterPlacementTest)
#include "tst_characterplacement.moc"
