// The status icon's picture and words as plain functions: the badge's text, a count that is
// drawn crisp and legible at every size a panel asks for, the quiet look, and the tool tip.
#include "TestEnvironment.h"
#include "panel/StatusPicture.h"
#include "panel/StatusText.h"
#include "panel/StatusThemeIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QSet>
#include <QSignalSpy>
#include <QLocale>
#include <QPainter>
#include <QTimeZone>

#include <cmath>

Q_DECLARE_METATYPE(mailwick::PanelState)

using namespace mailwick;
using namespace mailwick::test;

namespace {

const QColor kBadgeRed(0xc6, 0x28, 0x28);
const QColor kBadgeGrey(0x5b, 0x65, 0x6e);

// The badge's box: the pixels of the badge colour, from the lower right corner.
QRect badgeBox(const QImage &image, const QColor &badge)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == badge)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Every pixel inside the glyph rows is badge colour or pure white: no smoothed edges.
int halfTones(const QImage &image, const QRect &glyphs, const QColor &badge)
{
    int count = 0;
    for (int y = glyphs.top(); y <= glyphs.bottom(); ++y)
        for (int x = glyphs.left(); x <= glyphs.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c != badge && c != QColor(Qt::white);
        }
    return count;
}

int whitePixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == QColor(Qt::white);
    return count;
}

} // namespace

class StatusPictureTest : public QObject {
    Q_OBJECT
private slots:
    void badgeText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addRow("none") << 0 << "";
        QTest::addRow("below none") << -3 << "";
        QTest::addRow("one") << 1 << "1";
        QTest::addRow("three") << 3 << "3";
        QTest::addRow("ninety-nine") << 99 << "99";
        QTest::addRow("a hundred") << 100 << "99+";
        QTest::addRow("a hundred and twenty") << 120 << "99+";
        QTest::addRow("a million") << 1000000 << "99+";
    }
    void badgeText()
    {
        QFETCH(int, count);
        QTEST(mailwick::badgeText(count), "text");
    }

    // From 16 to 64 pixels and at a scale of 2: the badge sits in the lower right corner,
    // inside the icon, no more than half its height; its glyphs stand on whole pixels (badge
    // colour or white, nothing between), and "99+" is three glyphs that fit.
    void countIsCrispAtEverySize_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("quiet");
        for (int pixels : {16, 20, 22, 24, 32, 48, 64, 128}) {
            for (int count : {3, 42, 120})
                QTest::addRow("%d px, %d", pixels, count) << pixels << count << false;
            QTest::addRow("%d px, 120, quiet", pixels) << pixels << 120 << true;
        }
    }
    void countIsCrispAtEverySize()
    {
        QFETCH(int, pixels);
        QFETCH(int, count);
        QFETCH(bool, quiet);
        const QImage image = statusImage(count, quiet, pixels).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(pixels, pixels));
        const QColor badge = quiet ? kBadgeGrey : kBadgeRed;
        const QRect box = badgeBox(image, badge);
        QVERIFY(!box.isEmpty());
        // A round end's last pixel may be all but covered.
        QVERIFY(box.right() >= pixels - 2);
        QVERIFY(box.bottom() >= pixels - 2);
        QVERIFY2(box.height() <= pixels / 2 + 2, qPrintable(QString::number(box.height())));
        // Inside the badge's round ends, where only glyphs are drawn on it.
        const int margin = int(std::ceil(box.height() * 0.16));
        const QRect glyphs = box.adjusted(margin, margin, -margin, -margin);
        QCOMPARE(halfTones(image, glyphs, badge), 0);
        QVERIFY(whitePixels(image, glyphs) > 0);
    }

    // The count shows: each count a picture of its own up to 99, then one for all beyond;
    // none draws no badge, and the quiet picture is another one.
    void picturesTellCountsApart()
    {
        for (int pixels : {16, 22, 32}) {
            const QImage none = statusImage(0, false, pixels);
            const QImage three = statusImage(3, false, pixels);
            const QImage many = statusImage(120, false, pixels);
            QVERIFY(none != three);
            QVERIFY(three != many);
            QVERIFY(statusImage(4, false, pixels) != three);
            QCOMPARE(statusImage(100, false, pixels), many);
            QCOMPARE(statusImage(100000, false, pixels), many);
            QVERIFY(badgeBox(none.convertToFormat(QImage::Format_ARGB32), kBadgeRed).isEmpty());
            QVERIFY(statusImage(3, true, pixels) != three);
            QVERIFY(statusImage(0, true, pixels) != none);
        }
    }

    // Quiet, the program's icon is grey: nothing of it keeps a colour.
    void quietIconIsGrey()
    {
        const QImage image = statusImage(0, true, 48).convertToFormat(QImage::Format_ARGB32);
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                coloured += c.alpha() > 0 && c.hsvSaturation() > 20;
            }
        QCOMPARE(coloured, 0);
        const QImage lit = statusImage(0, false, 48).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(lit.pixelColor(24, 6).hsvSaturation() > 100); // the flame
    }

    // The icon draws itself for the size and scale it is painted at: a 16-pixel place on a
    // screen of scale 2 gets the 32-pixel picture, not a 16-pixel one blown up.
    void iconDrawsForItsScale()
    {
        const QIcon icon = statusIcon(7, false);
        QCOMPARE(icon.pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 statusImage(7, false, 22));
        QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(2.0);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        icon.paint(&painter, QRect(0, 0, 16, 16));
        painter.end();
        QImage plain = target;
        plain.setDevicePixelRatio(1.0);
        QCOMPARE(plain, statusImage(7, false, 32));
        const QList<QSize> sizes = icon.availableSizes();
        for (int side : {16, 22, 24, 32, 48, 64})
            QVERIFY(sizes.contains(QSize(side, side)));
    }

    // Each badge has a name of its own in the icon theme, plain and quiet; counts that show
    // the same badge share it. Only a named icon carries it (a panel looks it up).
    void themeNames()
    {
        QSet<QString> names;
        for (const bool quiet : {false, true})
            for (int count = 0; count <= 100; ++count)
                names.insert(statusIconName(count, quiet));
        QCOMPARE(names.size(), 202);
        QCOMPARE(statusIconName(0, false), QStringLiteral("mailwick-status"));
        QCOMPARE(statusIconName(7, true), QStringLiteral("mailwick-status-7-quiet"));
        QCOMPARE(statusIconName(100000, false), QStringLiteral("mailwick-status-99plus"));
        QCOMPARE(statusIconName(-1, false), statusIconName(0, false));
        QCOMPARE(statusIcon(7, false, true).name(), QStringLiteral("mailwick-status-7"));
        QVERIFY(statusIcon(7, false).name().isEmpty());
    }

    // The theme gets every badge at every size, as drawn; a damaged or missing file is
    // written again and a sound one is left alone. A folder that cannot be made is a failure.
    void themeIconsWrittenAndMended()
    {
        const QString folder = temporaryRoot() + QStringLiteral("/theme-icons");
        QDir(folder).removeRecursively();
        StatusThemeIcons theme(folder);
        QVERIFY(!theme.ready());
        QVERIFY(theme.writeAll());
        QVERIFY(theme.ready());
        QCOMPARE(theme.filePath(3, true, 22), folder + QStringLiteral("/hicolor/22x22/apps/mailwick-status-3-quiet.png"));
        for (const int side : statusIconSizes())
            for (const auto &[count, quiet] : {std::pair{0, false}, std::pair{9, true}, std::pair{42, false}, std::pair{100, true}})
                QCOMPARE(QImage(theme.filePath(count, quiet, side)), statusImage(count, quiet, side).convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(QDir(folder + QStringLiteral("/hicolor/16x16/apps")).entryList(QDir::Files).size(), 202);

        const QString damaged = theme.filePath(5, false, 16);
        const QString missing = theme.filePath(99, true, 64);
        const QString sound = theme.filePath(6, false, 16);
        writeTestFile(damaged, "not a picture");
        QVERIFY(QFile::remove(missing));
        const QDateTime soundTime = QDateTime::currentDateTime().addSecs(-3600);
        QFile soundFile(sound);
        QVERIFY(soundFile.open(QIODevice::ReadWrite) && soundFile.setFileTime(soundTime, QFileDevice::FileModificationTime));
        soundFile.close();
        QVERIFY(theme.writeAll());
        QCOMPARE(QImage(damaged), statusImage(5, false, 16).convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(QImage(missing), statusImage(99, true, 64).convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(QFileInfo(sound).lastModified(), soundTime);

        // Step by step from the event loop, to the same end.
        QVERIFY(QFile::remove(missing));
        QSignalSpy finished(&theme, &StatusThemeIcons::finished);
        theme.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(QFile::exists(missing));

        const QString blocked = writeTestFile(temporaryRoot() + QStringLiteral("/a-file"), "x");
        StatusThemeIcons nowhere(blocked);
        QVERIFY(!nowhere.writeAll());
        QVERIFY(!nowhere.ready());
    }

    void toolTip_data()
    {
        QTest::addColumn<PanelState>("state");
        QTest::addColumn<QString>("text");
        const QLocale locale = QLocale::system();
        const QDateTime now(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());
        const qint64 laterToday = QDateTime(QDate(2026, 3, 1), QTime(11, 0), QTimeZone::utc()).toSecsSinceEpoch();
        const qint64 tomorrow = QDateTime(QDate(2026, 3, 2), QTime(9, 30), QTimeZone::utc()).toSecsSinceEpoch();
        QTest::addRow("nothing kept") << PanelState{} << "Mailwick: no kept messages";
        QTest::addRow("one") << PanelState{1, "Ann <ann@example.org>", "Lunch"}
                             << "Mailwick: 1 kept message\nNewest: Ann <ann@example.org>: Lunch";
        QTest::addRow("three") << PanelState{3, "Ann <ann@example.org>", "Lunch"}
                               << "Mailwick: 3 kept messages\nNewest: Ann <ann@example.org>: Lunch";
        QTest::addRow("no sender, no subject") << PanelState{2, " ", ""}
                                               << "Mailwick: 2 kept messages\nNewest: (no sender): (no subject)";
        QTest::addRow("folded subject") << PanelState{2, "Bob", "Two\n\tlines"}
                                        << "Mailwick: 2 kept messages\nNewest: Bob: Two lines";
        QTest::addRow("long subject") << PanelState{2, "Bob", QString(80, QLatin1Char('x'))}
                                      << "Mailwick: 2 kept messages\nNewest: Bob: " + QString(63, QLatin1Char('x'))
                                             + QChar(0x2026);
        QTest::addRow("many") << PanelState{1200, "Bob", "Hi"}
                              << "Mailwick: " + locale.toString(1200) + " kept messages\nNewest: Bob: Hi";
        QTest::addRow("quiet until resumed") << PanelState{0, {}, {}, true, 0}
                                             << "Mailwick: no kept messages\nQuiet until resumed";
        QTest::addRow("quiet for an hour")
            << PanelState{3, "Ann", "Lunch", true, laterToday}
            << "Mailwick: 3 kept messages\nNewest: Ann: Lunch\nQuiet until "
                   + locale.toString(QTime(11, 0), QLocale::ShortFormat);
        QTest::addRow("quiet until tomorrow")
            << PanelState{0, {}, {}, true, tomorrow}
            << "Mailwick: no kept messages\nQuiet until "
                   + locale.toString(QDateTime(QDate(2026, 3, 2), QTime(9, 30), QTimeZone::utc()), QLocale::ShortFormat);
    }
    // Unread mail beside the kept messages, where something counts it.
    void toolTipWithUnreadMail_data()
    {
        QTest::addColumn<PanelState>("state");
        QTest::addColumn<QString>("text");
        const QLocale locale = QLocale::system();
        QTest::addRow("none of either") << PanelState{0, {}, {}, false, 0, 0} << "Mailwick: no unread, no kept messages";
        QTest::addRow("unread, nothing kept") << PanelState{0, {}, {}, false, 0, 3} << "Mailwick: 3 unread, no kept messages";
        QTest::addRow("both") << PanelState{12, "Ann", "Lunch", false, 0, 3}
                              << "Mailwick: 3 unread, 12 kept messages\nNewest: Ann: Lunch";
        QTest::addRow("one kept") << PanelState{1, "Ann", "Lunch", false, 0, 1200}
                                  << "Mailwick: " + locale.toString(1200) + " unread, 1 kept message\nNewest: Ann: Lunch";
        QTest::addRow("the badge's choice changes no word")
            << PanelState{12, "Ann", "Lunch", false, 0, 3, false} << "Mailwick: 3 unread, 12 kept messages\nNewest: Ann: Lunch";
        QTest::addRow("quiet") << PanelState{0, {}, {}, true, 0, 5} << "Mailwick: 5 unread, no kept messages\nQuiet until resumed";
    }
    void toolTipWithUnreadMail()
    {
        toolTip();
    }

    // The badge counts the unread mail when it is chosen and something counts it, else the kept
    // messages; "99+" above 99 either way.
    void badgeCounts_data()
    {
        QTest::addColumn<PanelState>("state");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::addRow("unread chosen and counted") << PanelState{12, {}, {}, false, 0, 3, true} << 3 << "3";
        QTest::addRow("unread chosen, none of it") << PanelState{12, {}, {}, false, 0, 0, true} << 0 << "";
        QTest::addRow("unread chosen, nothing counts it") << PanelState{12, {}, {}, false, 0, std::nullopt, true} << 12 << "12";
        QTest::addRow("kept chosen") << PanelState{12, {}, {}, false, 0, 3, false} << 12 << "12";
        QTest::addRow("unread above 99") << PanelState{2, {}, {}, false, 0, 100, true} << 100 << "99+";
        QTest::addRow("kept above 99") << PanelState{150, {}, {}, false, 0, 4, false} << 150 << "99+";
        QTest::addRow("unread at 99") << PanelState{150, {}, {}, false, 0, 99, true} << 99 << "99";
    }
    void badgeCounts()
    {
        QFETCH(PanelState, state);
        QTEST(badgeCount(state), "count");
        QTEST(mailwick::badgeText(badgeCount(state)), "badge");
    }

    void toolTip()
    {
        QFETCH(PanelState, state);
        const QDateTime now(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());
        QTEST(statusToolTip(state, now), "text");
    }
};

MAILWICK_TEST_MAIN(StatusPictureTest)
#include "tst_statuspicture.moc"
