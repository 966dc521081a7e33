/*
 * Tests the GIF cutter, the frame cycle and the animation window against GIFs built in memory and
 * one sample file. cutAnimatedGif splits a file into one small GIF per frame, carrying the delay
 * in milliseconds, the offset and the size, along with the repeat count that gifRepeatCount reads
 * from the looping extension. Damaged, truncated and hostile inputs must give a bounded result
 * that the picture reader can be handed, or be refused whole. FrameCycle is driven by tick() and
 * reports how many frames are visible and the next interval. animationF loads a file into
 * FramePicture elements, places them in twips and steps them through nextFrame().
 */
#include "GifBuilder.h"
#include "TestEnvironment.h"
#include "companions/FrameCycle.h"
#include "companions/GifCutter.h"
#include "companions/animationF.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>

#include <sys/resource.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Reads one image from in-memory bytes through QImageReader. Unreadable bytes give a null QImage,
// which several callers discard because reaching the reader without a crash is all they check.
QImage decode(const QByteArray &gif)
{
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read();
}

// Writes the bytes to a truncated file under the test's temporary root and returns its path. A
// failed open or a short write aborts the whole run with qFatal, because later steps would
// otherwise read the wrong file.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = temporaryRoot() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The window's shown elements, as a count from element 0 (every element after the first
// hidden one must be hidden too).
int shownElements(const animationF &window)
{
    int shown = 0;
    // Counts the leading visible elements; for example visible, visible, hidden gives 2.
    while (shown < window.AnimatedGIF.size() && !window.AnimatedGIF.at(shown)->isHidden())
        ++shown;
    // A visible element after the first hidden one breaks the prefix rule, and -1 makes any
    // comparison with an expected count fail.
    for (int k = shown; k < window.AnimatedGIF.size(); ++k) {
        if (!window.AnimatedGIF.at(k)->isHidden())
            return -1;
    }
    return shown;
}

} // namespace

// Each private slot is a QtTest case. A slot with a _data twin runs once per row the twin adds,
// reading that row through QFETCH and QTEST.
class AnimationTest : public QObject {
    Q_OBJECT
private slots:
    void cutsFramesWithDelaysOffsetsAndSizes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("repeatCount");
        QTest::addRow("looping extension") << buildGif(threeFrames(), 0) << 0;
        QTest::addRow("repeat count 1") << buildGif(threeFrames(), 1) << 1;
        // The colour table's last byte is FF, so only the walk over the blocks finds where
        // the first frame starts.
        QTest::addRow("no looping extension") << buildGif(threeFrames(), std::nullopt) << kNoLooping;
        // A comment block between a frame's control extension and its image must be skipped
        // without losing that frame's delay or offset.
        QTest::addRow("comment between control and image") << buildGif(threeFrames(), 0, 8, 8, true) << 0;
    }
    void cutsFramesWithDelaysOffsetsAndSizes()
    {
        QFETCH(QByteArray, file);
        const CutGif cut = cutAnimatedGif(file);
        QTEST(cut.repeatCount, "repeatCount");
        QCOMPARE(cut.frames.size(), 3);
        const QList<GifFrameSpec> specs = threeFrames();
        const QList<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
        for (int k = 0; k < 3; ++k) {
            const GifFrame &frame = cut.frames.at(k);
            // GIF delays are stored in hundredths of a second, so a spec delay of 10 must come out
            // as 100 ms.
            QCOMPARE(frame.delayMs, specs.at(k).delay * 10);
            QCOMPARE(frame.xOffset, specs.at(k).left);
            QCOMPARE(frame.yOffset, specs.at(k).top);
            // Each frame is a GIF of its own, at its own size, holding its own pixels.
            const QImage image = decode(frame.gif);
            QCOMPARE(image.size(), QSize(specs.at(k).width, specs.at(k).height));
            // The bottom-right pixel of each decoded frame must carry that frame's own colour, so
            // frames cannot be swapped or merged by the cut.
            QCOMPARE(image.pixel(image.width() - 1, image.height() - 1), colours.at(k));
        }
    }

    void repeatCountFromTheLoopingExtension_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("repeatCount");
        const QByteArray plain = buildGif({{}}, std::nullopt);
        // 513 needs both bytes of the little-endian count (low byte 1, high byte 2), so a reader
        // that takes only one byte gets the wrong value.
        const QByteArray withLoop = buildGif({{}}, 513);
        QTest::addRow("NETSCAPE2.0, 513") << withLoop << 513;
        QByteArray animexts = withLoop;
        // The alternative identifier has the same layout and must give the same count.
        animexts.replace("NETSCAPE2.0", "ANIMEXTS1.0");
        QTest::addRow("ANIMEXTS1.0") << animexts << 513;
        QTest::addRow("none") << plain << kNoLooping;
        // Cut inside the extension: the count is not there to read.
        QTest::addRow("cut after the identifier") << withLoop.left(withLoop.indexOf("2.0") + 5) << kNoLooping;
        // Here only the low byte of the count survives, and a half count must not be reported.
        QTest::addRow("cut inside the count") << withLoop.left(withLoop.indexOf("2.0") + 6) << kNoLooping;
        QByteArray wrongBlock = withLoop;
        // Three bytes past the start of "2.0" is the sub-block's size byte, and setting it to 4
        // stops the block from being read as a looping block.
        wrongBlock[wrongBlock.indexOf("2.0") + 3] = 4;
        QTest::addRow("sub-block of another size") << wrongBlock << kNoLooping;
        QTest::addRow("empty") << QByteArray() << kNoLooping;
    }
    void repeatCountFromTheLoopingExtension()
    {
        QFETCH(QByteArray, file);
        QTEST(gifRepeatCount(file), "repeatCount");
    }

    // Whatever the bytes, the cut stays inside them; every frame it gives can be handed to
    // the picture reader.
    void damagedFilesAreCutSafely_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("frames");
        const QByteArray good = buildGif(threeFrames(), 0);
        QTest::addRow("empty") << QByteArray() << 0;
        // The expected counts record the cutter's behaviour: a bare signature, random bytes or a
        // lone delay give one frame, while a marker with nothing after it gives none.
        QTest::addRow("signature only") << QByteArray("GIF89a") << 1;
        QTest::addRow("marker alone") << QByteArray("\x00\x21\xF9", 3) << 0;
        QTest::addRow("marker and two bytes") << QByteArray("\x00\x21\xF9\x04\x00", 5) << 0;
        QTest::addRow("marker and a delay") << QByteArray("x\x00\x21\xF9\x04\x00\x0A\x00", 8) << 1;
        QTest::addRow("shorter than 127 bytes") << buildGif({{}}, std::nullopt) << 1;
        QTest::addRow("still picture, no control extension")
            << QByteArray::fromHex("47494638396101000100800000000000FFFFFF2C00000000010001000002024401003B") << 1;
        QTest::addRow("random bytes") << QByteArray("\x13\x37\xFF\x00\x21", 5) << 1;
        // The 13 bytes kept are the signature and the logical screen descriptor. The flags byte at
        // offset 10 is changed so that the global colour table it announces is longer than the
        // file.
        QByteArray hugeTable = good.left(13);
        hugeTable[10] = char(0x87);
        QTest::addRow("colour table larger than the file") << hugeTable << 1;
        QByteArray openExtension = good.left(13 + 12);
        // The comment's sub-block claims more bytes than remain, so the walk must stop at the end
        // instead of reading past it.
        openExtension.append(QByteArray::fromHex("21FEFF41"));
        QTest::addRow("comment running past the end") << openExtension << 1;
        // The cut falls 12 bytes after the second control marker, which is the first one found
        // after an image separator, so the second frame starts but its image is incomplete.
        QTest::addRow("cut in the middle of the second frame")
            << good.left(good.indexOf(QByteArray::fromHex("21F904"), good.indexOf("\x2C") + 1) + 12) << 2;
    }
    void damagedFilesAreCutSafely()
    {
        QFETCH(QByteArray, file);
        // A copy without spare room, so any read past the end is caught.
        const QByteArray exact(file.constData(), file.size());
        const CutGif cut = cutAnimatedGif(exact);
        QTEST(int(cut.frames.size()), "frames");
        for (const GifFrame &frame : cut.frames)
            decode(frame.gif);
    }

    // Cuts every prefix of a three-frame file, from empty to whole. Frames never exceed three and
    // delays never go negative, and the last prefix, which is the whole file, must give all three
    // frames.
    void everyCutOfAnAnimationIsSafe()
    {
        const QByteArray good = buildGif(threeFrames(), 2);
        int lastFrames = 0;
        for (qsizetype length = 0; length <= good.size(); ++length) {
            const QByteArray part(good.constData(), length);
            const CutGif cut = cutAnimatedGif(part);
            for (const GifFrame &frame : cut.frames) {
                QVERIFY(frame.delayMs >= 0);
                decode(frame.gif);
            }
            QVERIFY(cut.frames.size() <= 3);
            lastFrames = int(cut.frames.size());
        }
        QCOMPARE(lastFrames, 3);
    }

    // The cut is compared with QImageReader reading the same bytes as an animation. The frame
    // counts must match, the first frame must be the size of the reader's canvas, and each delay
    // must equal nextImageDelay after that frame is read.
    void cutsTheSampleAnimationLikeTheReader()
    {
        QFile file(QStringLiteral(MAILWICK_SAMPLES_DIR "/animation.gif"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const CutGif cut = cutAnimatedGif(bytes);
        QCOMPARE(cut.repeatCount, 0);

        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QCOMPARE(cut.frames.size(), reader.imageCount());
        const QImage first = decode(cut.frames.first().gif);
        QCOMPARE(first.size(), reader.size());
        for (const GifFrame &frame : cut.frames) {
            QVERIFY(!reader.read().isNull());
            QCOMPARE(frame.delayMs, reader.nextImageDelay());
            QVERIFY(!decode(frame.gif).isNull());
        }
        // Later frames are the changed parts only, at their offsets.
        QCOMPARE(QPoint(cut.frames.at(1).xOffset, cut.frames.at(1).yOffset), QPoint(5, 5));
        QCOMPARE(decode(cut.frames.at(2).gif).size(), QSize(31, 18));
    }

    // Each tick shows the next frame for its own delay; after the last one a cycle ends.
    void frameCycleWalk()
    {
        FrameCycle cycle;
        cycle.start({100, 200, 300}, 0);
        QCOMPARE(cycle.visibleCount(), 1);
        QCOMPARE(cycle.interval(), 100);
        // Each pair is the visible count and the interval after one tick. Frames accumulate from 1
        // to 3, then the count returns to 1 as the next cycle begins, and the interval is the
        // delay of the newest frame.
        const QList<QPair<int, int>> walk = {{2, 200}, {3, 300}, {1, 100}, {2, 200}, {3, 300}, {1, 100}};
        for (const auto &[visible, interval] : walk) {
            cycle.tick();
            QCOMPARE(cycle.visibleCount(), visible);
            QCOMPARE(cycle.interval(), interval);
            QVERIFY(cycle.running());
        }
        QCOMPARE(cycle.completedCycles(), 0); // a count of 0 loops for ever
    }

    void frameCycleStops_data()
    {
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<int>("repeatCount");
        QTest::addColumn<int>("ticksUntilStop");
        QTest::addColumn<int>("visibleAtStop");
        // 2 ticks to show frames 2 and 3, 1 to end the cycle.
        QTest::addRow("repeat count 1: two cycles") << QList<int>{100, 200, 300} << 1 << 6 << 3;
        // Three cycles of three ticks each make 9.
        QTest::addRow("repeat count 2: three cycles") << QList<int>{100, 200, 300} << 2 << 9 << 3;
        QTest::addRow("no looping extension: one cycle") << QList<int>{100, 200, 300} << kNoLooping << 3 << 3;
        // One tick shows the second frame, whose delay is 0, and the cycle halts with 2 frames
        // visible.
        QTest::addRow("delay 0 halts on its frame") << QList<int>{100, 0, 300} << 0 << 1 << 2;
        // With a first delay of 0 the cycle is not running right after start, so no tick is taken
        // and one frame stays visible.
        QTest::addRow("first delay 0: never starts") << QList<int>{0, 100} << 0 << 0 << 1;
        QTest::addRow("no frames") << QList<int>{} << 0 << 0 << 0;
    }
    void frameCycleStops()
    {
        QFETCH(QList<int>, delays);
        QFETCH(int, repeatCount);
        QFETCH(int, ticksUntilStop);
        FrameCycle cycle;
        cycle.start(delays, repeatCount);
        // Running is checked before every tick, so a cycle that stops early fails with its tick
        // count in the message.
        for (int t = 0; t < ticksUntilStop; ++t) {
            QVERIFY2(cycle.running(), qPrintable(QStringLiteral("stopped after %1 ticks").arg(t)));
            cycle.tick();
        }
        QVERIFY(!cycle.running());
        QTEST(cycle.visibleCount(), "visibleAtStop");
        cycle.tick(); // a stray tick changes nothing
        QTEST(cycle.visibleCount(), "visibleAtStop");
    }

    void windowPlacesFramesAndStepsThem()
    {
        const QString path = writeFile(QStringLiteral("three.gif"), buildGif(threeFrames(), 1));
        QPointer<animationF> window = new animationF;
        window->DatGIF = path;
        // The first element is placed at 40,40 twips before loading, and every loaded frame is
        // positioned relative to that spot.
        window->AnimatedGIF.first()->moveToTwips(40, 40);
        QVERIFY(window->LoadAniGif(path));
        window->show();

        QCOMPARE(window->AnimatedGIF.size(), 3);
        QStringList tags;
        for (const FramePicture *element : std::as_const(window->AnimatedGIF))
            tags << element->tag;
        // Each element's tag holds its frame's delay in milliseconds; the second load below turns
        // a spec delay of 50 into "500".
        QCOMPARE(tags, QStringList({"100", "200", "300"}));
        const FramePicture *second = window->AnimatedGIF.at(1);
        // At 15 twips to a pixel (the 8-pixel frame is 120 twips wide), offsets of 3 and 2 pixels
        // become 45 and 30 twips added to 40.
        QCOMPARE(second->leftTwips(), 40 + 45);
        QCOMPARE(second->topTwips(), 40 + 30);
        QCOMPARE(second->size(), QSize(4, 4));
        QCOMPARE(window->AnimatedGIF.at(2)->leftTwips(), 40 + 15);
        QCOMPARE(window->AnimatedGIF.first()->widthTwips(), 8 * 15);

        QCOMPARE(shownElements(*window), 1);
        // With a repeat count of 1 the cycle runs twice: five steps give 2, 3, 1, 2, 3, the sixth
        // ends the second cycle at 3, and the seventh changes nothing.
        const QList<int> shown = {2, 3, 1, 2, 3, 3, 3};
        for (int expected : shown) {
            window->nextFrame();
            QCOMPARE(shownElements(*window), expected);
        }
        QVERIFY(!window->cycle().running()); // repeat count 1: stopped after the second cycle

        // A second load removes the first one's frames.
        const QString two = writeFile(QStringLiteral("two.gif"),
                                      buildGif({{50, 0, 0, 6, 6, 3}, {70, 2, 0, 2, 2, 1}}, 0, 6, 6));
        QVERIFY(window->LoadAniGif(two));
        QCOMPARE(window->AnimatedGIF.size(), 2);
        QCOMPARE(window->AnimatedGIF.first()->tag, QStringLiteral("500"));
        QCOMPARE(window->AnimatedGIF.first()->size(), QSize(6, 6));
        QCOMPARE(shownElements(*window), 1);
        // Counting the child widgets shows that the first load's three FramePicture objects were
        // deleted, not just hidden.
        QCOMPARE(window->findChildren<FramePicture *>().size(), 2);
        QVERIFY(window->cycle().running());
        window->close();
        // QTRY_VERIFY spins the event loop until the QPointer goes null, so closing must also
        // delete the window.
        QTRY_VERIFY(!window);
    }

    // Hostile files: what every frame repeats stays small, and a file beyond a bound is
    // refused whole rather than cut and decoded without end.
    void hostileFilesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("frames");
        const QByteArray three = buildGif(threeFrames(), 0);
        const qsizetype firstFrame = three.indexOf(QByteArray::fromHex("21F904"));
        // 8 << 20 is 8 MiB, placed before the first frame; it is not repeated in any frame, so the
        // file is accepted.
        QTest::addRow("8 MB comment before the first frame")
            << withComment(three, firstFrame, 8 << 20) << false << 3;
        // kMaxGifFrames frames are accepted, and one more makes the whole file refused.
        QTest::addRow("frame count at the bound") << repeatedFrames(kMaxGifFrames) << false << kMaxGifFrames;
        QTest::addRow("one frame more") << repeatedFrames(kMaxGifFrames + 1) << true << 0;
        QTest::addRow("500,000 tiny frames") << repeatedFrames(500000) << true << 0;
        const qsizetype image = three.indexOf(char(0x2C), firstFrame);
        // A 5 MiB comment inside a frame would be copied into that frame's GIF, so the file is
        // refused.
        QTest::addRow("comment of 5 MB inside a frame") << withComment(three, image, 5 << 20) << true << 0;
        QByteArray vast = three;
        // The four bytes from offset 5 after the image separator are the descriptor's width and
        // height, two little-endian bytes each; setting them to 0xFF claims 65535 by 65535.
        vast[image + 5] = vast[image + 6] = vast[image + 7] = vast[image + 8] = char(0xFF);
        QTest::addRow("frame claiming 65535 x 65535") << vast << true << 0;
        // 40 frames of 512 by 512 total 10,485,760 pixels, and they are refused as a whole.
        QTest::addRow("frames over the pixel budget")
            << repeatedFrames(40, {1, 0, 0, 512, 512, 1}) << true << 0;
    }
    void hostileFilesAreBounded()
    {
        QFETCH(QByteArray, file);
        const CutGif cut = cutAnimatedGif(file);
        QTEST(cut.refused, "refused");
        QTEST(int(cut.frames.size()), "frames");
        for (const GifFrame &frame : cut.frames)
            QVERIFY2(frame.gif.size() < 4096, qPrintable(QString::number(frame.gif.size())));
    }

    void windowClosesWithoutAPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("plays");
        QTest::addRow("empty path") << QString() << QByteArray() << false;
        QTest::addRow("missing file") << QStringLiteral("missing.gif") << QByteArray() << false;
        // QByteArray("") is empty but not null, so the file is written with no bytes; the null
        // QByteArray of the missing-file row writes nothing.
        QTest::addRow("empty file") << QStringLiteral("empty.gif") << QByteArray("") << false;
        QTest::addRow("not a picture") << QStringLiteral("text.gif") << QByteArray("hello, world") << false;
        QTest::addRow("header cut short") << QStringLiteral("short.gif") << buildGif(threeFrames()).left(30) << false;
        const QByteArray good = buildGif(threeFrames(), 0);
        QTest::addRow("last frame cut off") << QStringLiteral("cut.gif") << good.left(good.size() - 12) << true;
        QTest::addRow("still GIF")
            << QStringLiteral("still.gif")
            << QByteArray::fromHex("47494638396101000100800000000000FFFFFF2C00000000010001000002024401003B") << true;
        QTest::addRow("500,000 frames") << QStringLiteral("bomb.gif") << repeatedFrames(500000) << false;
        QTest::addRow("8 MB comment")
            << QStringLiteral("comment.gif") << withComment(good, good.indexOf(QByteArray::fromHex("21F904")), 8 << 20)
            << true;
    }
    void windowClosesWithoutAPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, plays);
        QString path;
        if (!name.isEmpty()) {
            path = temporaryRoot() + QLatin1Char('/') + name;
            if (!bytes.isNull())
                writeFile(name, bytes);
        }
        // ru_maxrss is the process's peak resident size in kilobytes on Linux. Because it is a
        // high-water mark, only growth past the earlier peak during this load shows in the
        // difference.
        const auto peakKb = [] {
            struct rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            return qint64(usage.ru_maxrss);
        };
        const qint64 before = peakKb();
        QPointer<animationF> window = new animationF;
        QCOMPARE(window->LoadAniGif(path), plays);
        // 100 * 1024 KB bounds the peak growth of one load to 100 MiB.
        QVERIFY2(peakKb() - before < 100 * 1024, qPrintable(QString::number(peakKb() - before)));
        window->show();
        if (plays) {
            QVERIFY(window->isVisible());
            QVERIFY(!window->AnimatedGIF.first()->pixmap().isNull());
            window->close();
        } else {
            QVERIFY(!window->isVisible()); // its dialog's show does not bring it back
        }
        QTRY_VERIFY(!window);
        // No scratch file anywhere.
        QVERIFY(!QFile::exists(QStringLiteral("tmp.gif")));
    }

    void windowStaysOnTopWithoutTakingFocus()
    {
        animationF window;
        // The window stays above others, shows without taking activation, and holds one
        // FramePicture before anything is loaded.
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(window.testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(window.AnimatedGIF.size(), 1);
    }
};

MAILWICK_TEST_MAIN(AnimationTest)
#include "tst_animation.moc"
