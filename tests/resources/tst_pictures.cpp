// The built-in pictures that the windows load by name: each one is there, has the size its
// window lays out for, and shows something.
#include "Resources.h"

#include <QImage>
#include <QSet>
#include <QtTest>

namespace {

// The seven button words; each has a flat NORMAL picture and three 3D state pictures.
const QStringList kWords = {"CLOSE", "HIDE", "REPORT", "TASKS", "OPTIONS", "COLORS", "ANIMATE"};

// Distinct colours in the picture, counting every fully transparent pixel as one colour.
int colourCount(const QImage &img)
{
    // Every fully transparent pixel maps to 0, so invisible pixels whose colour channels differ
    // count as one colour.
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            seen.insert(qAlpha(c) ? c : 0);
        }
    return int(seen.size());
}

} // namespace

class tst_pictures : public QObject {
    Q_OBJECT

private slots:
    // This runs once before the first test, ahead of any image loaded from a ":/" path.
    void initTestCase() { initMailwickResources(); }

    // Only the background and the 3D states must be opaque; flat buttons, the hover overlay, icons
    // and the cursor may have see-through pixels.
    void picture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("opaque"); // drawn edge to edge, no see-through pixel

        QTest::newRow("background") << ":/pictures/modern/BACKGROUND.png" << QSize(329, 74) << true;
        QTest::newRow("mailman") << ":/pictures/modern/MAILMAN.png" << QSize(32, 32) << false;
        QTest::newRow("button over") << ":/pictures/modern/BUTTON_OVER.png" << QSize(7, 7) << false;
        for (const QString &w : kWords) {
            QTest::addRow("%s flat", qPrintable(w))
                << ":/pictures/modern/" + w + "_NORMAL.png" << QSize(7, 7) << false;
            for (const char *state : {"3D_NORMAL", "3D_OVER", "3D_DOWN"})
                QTest::addRow("%s %s", qPrintable(w), state)
                    << ":/pictures/modern/" + w + "_" + state + ".png" << QSize(7, 7) << true;
        }
        QTest::newRow("cursor") << ":/cursors/URL.png" << QSize(32, 32) << false;
        for (const char *key : {"re_notify", "dismiss", "open_messages", "synchronize", "levo", "desno", "dole",
                                "gore", "rasiri_sj", "rasiri_iz", "options", "about", "message"})
            QTest::addRow("report %s", key)
                << QStringLiteral(":/pictures/report/%1.png").arg(QLatin1String(key)) << QSize(16, 16) << false;
        for (int i = 0; i < 8; ++i)
            QTest::addRow("moon %d", i)
                << QStringLiteral(":/pictures/about/mesec%1.png").arg(i) << QSize(32, 32) << false;
        for (const char *corner : {"nw", "sw", "ne", "se"})
            QTest::addRow("arrow %s", corner)
                << QStringLiteral(":/pictures/schedule/%1.png").arg(QLatin1String(corner)) << QSize(16, 16) << false;
        QTest::newRow("program icon") << ":/pictures/app/mailwick.png" << QSize(128, 128) << false;
        QTest::newRow("program icon 48") << ":/pictures/app/mailwick-48.png" << QSize(48, 48) << false;
        // An invalid QSize skips the size check for this picture alone.
        QTest::newRow("classic mail") << ":/pictures/mail.png" << QSize() << false;
    }

    void picture()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(bool, opaque);
        const QImage img(path);
        QVERIFY2(!img.isNull(), qPrintable(path));
        if (size.isValid())
            QCOMPARE(img.size(), size);
        // Fewer than two colours means one flat fill or nothing but transparency.
        QVERIFY2(colourCount(img) >= 2, "blank picture");
        if (opaque)
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    QVERIFY2(qAlpha(img.pixel(x, y)) == 255, "see-through pixel");
    }

    // Hover and press must show: a state picture equal to another would look dead.
    void buttonStatesDiffer_data()
    {
        QTest::addColumn<QString>("word");
        for (const QString &w : kWords)
            QTest::newRow(qPrintable(w)) << w;
    }

    // Five looks give ten pairs to compare. All are converted to ARGB32 first, so an inequality
    // comes from the pixels and not from a difference in stored format.
    void buttonStatesDiffer()
    {
        QFETCH(QString, word);
        QList<QImage> looks;
        for (const char *state : {"NORMAL", "3D_NORMAL", "3D_OVER", "3D_DOWN"})
            looks << QImage(":/pictures/modern/" + word + "_" + state + ".png").convertToFormat(QImage::Format_ARGB32);
        looks << QImage(":/pictures/modern/BUTTON_OVER.png").convertToFormat(QImage::Format_ARGB32);
        for (int i = 0; i < looks.size(); ++i)
            for (int j = i + 1; j < looks.size(); ++j)
                QVERIFY2(looks[i] != looks[j], qPrintable(QStringLiteral("looks %1 and %2 are the same").arg(i).arg(j)));
    }

    // RGB32 forces alpha to opaque, so the raw bytes compare the visible colours only, and a set
    // finds any repeated glyph.
    void otherWordsDiffer()
    {
        // Each button tells its job by its own glyph.
        QSet<QByteArray> seen;
        for (const QString &w : kWords) {
            const QImage img = QImage(":/pictures/modern/" + w + "_3D_NORMAL.png").convertToFormat(QImage::Format_RGB32);
            const QByteArray bytes(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes());
            QVERIFY2(!seen.contains(bytes), qPrintable(w));
            seen.insert(bytes);
        }
    }

    // The raw bytes of each frame go into a set, and eight entries means no two frames are the
    // same.
    void moonFramesStepOn()
    {
        // Eight different frames; the animation loops from the last back to the first.
        QSet<QByteArray> seen;
        for (int i = 0; i < 8; ++i) {
            const QImage img = QImage(QStringLiteral(":/pictures/about/mesec%1.png").arg(i)).convertToFormat(QImage::Format_ARGB32);
            seen.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes()));
        }
        QCOMPARE(seen.size(), 8);
    }

    // The top row may hold ink only in columns 3 to 7, so the tip is at most five pixels wide and
    // centred on column 5.
    void cursorHotSpotIsTheFingertip()
    {
        // The hot spot at (5, 0) must lie on the hand, at its topmost row.
        const QImage img(":/cursors/URL.png");
        QVERIFY(qAlpha(img.pixel(5, 0)) > 200);
        for (int x = 0; x < img.width(); ++x)
            if (x < 3 || x > 7)
                QCOMPARE(qAlpha(img.pixel(x, 0)), 0);
    }
};

// Image loading needs no GUI application here, so a core application runs the tests.
QTEST_GUILESS_MAIN(tst_pictures)
#include "tst_pictures.moc"
