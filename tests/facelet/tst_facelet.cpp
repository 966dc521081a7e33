// libFacelet.so against the reference compface tools and two independent bitmap readers
// (Qt's and ImageMagick's), and the program's run-time binding of it.
#include "Facelet.h"
#include "TestEnvironment.h"
#include "platform/FaceletLibrary.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <array>
#include <functional>

using namespace mailwick;

namespace {

// A face is 48 by 48 bits, stored as three 16-bit words per row.
constexpr int kSize = 48;

// A default-constructed Face is all white, and the defaulted == compares every pixel.
struct Face {
    std::array<std::array<bool, kSize>, kSize> black{}; // [row][column], row 0 at the top
    friend bool operator==(const Face &, const Face &) = default;
};

Face drawFace(const std::function<bool(int x, int y)> &isBlack)
{
    Face face;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            face.black[y][x] = isBlack(x, y);
    return face;
}

// What compface reads and uncompface writes: 48 lines of three "0xHHHH," words.
QByteArray dumpText(const Face &face)
{
    QByteArray text;
    for (int y = 0; y < kSize; ++y) {
        for (int w = 0; w < 3; ++w) {
            unsigned word = 0;
            for (int x = 0; x < 16; ++x)
                word = word << 1 | (face.black[y][16 * w + x] ? 1 : 0);
            text += "0x" + QByteArray::number(word, 16).toUpper().rightJustified(4, '0') + ',';
        }
        text += '\n';
    }
    return text;
}

// Takes up to 144 hex words in order, filling word i into row i / 3 starting at column 16 * (i %
// 3); for example word 4 fills row 1, columns 16 to 31. Words that are missing leave their pixels
// white.
Face faceFromDump(const QByteArray &dump)
{
    Face face;
    static const QRegularExpression word(QStringLiteral("0x([0-9A-Fa-f]{4})"));
    auto it = word.globalMatch(QString::fromLatin1(dump));
    for (int i = 0; i < kSize * 3 && it.hasNext(); ++i) {
        const unsigned value = it.next().captured(1).toUInt(nullptr, 16);
        for (int x = 0; x < 16; ++x)
            face.black[i / 3][16 * (i % 3) + x] = value & (0x8000u >> x);
    }
    return face;
}

Face faceFromImage(const QImage &image)
{
    // Reads the top-left 48 by 48 pixels, counting any grey value below 128 as black.
    return drawFace([&](int x, int y) { return qGray(image.pixel(x, y)) < 128; });
}

// Plain PBM (P1): "1" is black.
Face faceFromPbm(const QByteArray &pbm)
{
    // simplified() collapses all whitespace to single spaces. Joining every token after the header
    // accepts bits that are written either separated or run together.
    const QList<QByteArray> tokens = pbm.simplified().split(' ');
    QByteArray bits;
    for (qsizetype i = 3; i < tokens.size(); ++i) // after "P1", width and height
        bits += tokens[i];
    // Any other bit count gives an all-white face, which fails against a non-blank reference.
    if (bits.size() != kSize * kSize)
        return {};
    return drawFace([&](int x, int y) { return bits[y * kSize + x] == '1'; });
}

// Returns nothing when the program does not start within 10 s. Otherwise it feeds the input,
// closes stdin so the tool sees its end, and returns whatever reached stdout, even if the wait
// timed out.
QByteArray runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted(10000))
        return {};
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput();
}

QByteArray compress(const Face &face)
{
    return runTool(QStringLiteral("compface"), {}, dumpText(face));
}

// Missing or empty output from uncompface gives an all-white face.
Face uncompress(const QByteArray &faceText)
{
    return faceFromDump(runTool(QStringLiteral("uncompface"), {}, faceText));
}

QString bitmapPath(const QString &name = QStringLiteral("face.bmp"))
{
    return test::temporaryRoot() + QLatin1Char('/') + name;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Converts with text2bitmap and returns the file, or nothing when the call failed.
QByteArray convert(const QByteArray &faceText, const QString &path = bitmapPath())
{
    // Removing the file first keeps a failed call from reading back bytes left by an earlier
    // conversion.
    QFile::remove(path);
    if (text2bitmap(faceText.constData(), QFile::encodeName(path).constData()) != 1)
        return {};
    return fileBytes(path);
}

Face faceFromBitmap(const QByteArray &bitmap)
{
    return faceFromImage(QImage::fromData(bitmap, "BMP"));
}

// A header value with its continuation lines, as the dialog reads the X-Face field.
QByteArray headerValue(const QByteArray &message, const QByteArray &field)
{
    const QList<QByteArray> lines = message.split('\n');
    QByteArray value;
    bool inField = false;
    for (const QByteArray &line : lines) {
        // Continuation lines keep their leading blank and are joined with '\n', so the folding
        // reaches the converter as the header had it.
        if (inField && (line.startsWith(' ') || line.startsWith('\t'))) {
            value += '\n' + line;
            continue;
        }
        // Any other line ends the field, and a later occurrence of the same field replaces the
        // earlier value.
        inField = line.startsWith(field + ": ");
        if (inField)
            value = line.mid(field.size() + 2);
    }
    return value;
}

QByteArray sampleFaceText()
{
    return headerValue(fileBytes(QStringLiteral(SAMPLE_MESSAGE)), "X-Face");
}

// An asymmetric face, so that a flip or a mirror shows: hair on the right, a mark in the top
// left corner.
Face drawnFace()
{
    return drawFace([](int x, int y) {
        const auto near = [](double dx, double dy, double r) { return dx * dx + dy * dy <= r * r; };
        const bool outline = near(x - 24, y - 25, 20) && !near(x - 24, y - 25, 17.5);
        const bool eyes = near(x - 17, y - 20, 2.5) || near(x - 31, y - 20, 2.5);
        const bool hair = y < 12 && x > 28 && (x + y) % 3 == 0;
        // A 2 by 2 block in the top-left corner, so a vertical flip moves it to the bottom.
        const bool mark = y <= 1 && x <= 1;
        return outline || eyes || hair || mark;
    });
}

// BMP header fields are little-endian, read at fixed byte offsets.
quint32 le32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

// Registers Face so that QTest::addColumn<Face> can carry it in data rows.
Q_DECLARE_METATYPE(Face)

class FaceletTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Stops the whole run when compface is missing, since every comparison depends on the
        // reference tools.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("compface")).isEmpty(),
                 "the compface tools are needed as the reference");
        QVERIFY(!sampleFaceText().isEmpty());
    }

    void roundTrip_data()
    {
        QTest::addColumn<Face>("face");
        QTest::addRow("drawn face") << drawnFace();
        QTest::addRow("top left pixel") << drawFace([](int x, int y) { return x == 0 && y == 0; });
        QTest::addRow("bottom right pixel") << drawFace([](int x, int y) { return x == 47 && y == 47; });
        QTest::addRow("left half") << drawFace([](int x, int) { return x < 24; });
        QTest::addRow("top rows") << drawFace([](int, int y) { return y < 5; });
        // Black at columns 0 and 15 of every 16-bit word and along row 23 exposes bit-order
        // mistakes at word boundaries.
        QTest::addRow("word edges") << drawFace([](int x, int y) { return x % 16 == 0 || x % 16 == 15 || y == 23; });
        QTest::addRow("diagonal") << drawFace([](int x, int y) { return x == y; });
        QTest::addRow("all black") << drawFace([](int, int) { return true; });
        QTest::addRow("all white") << drawFace([](int, int) { return false; });
    }

    void roundTrip()
    {
        QFETCH(Face, face);
        const QByteArray faceText = compress(face);
        QVERIFY(!faceText.isEmpty());
        QCOMPARE(uncompress(faceText), face); // the reference agrees with the picture

        const QByteArray bitmap = convert(faceText);
        // 446 bytes = 62 of headers and palette + 384 of pixels, which is 48 rows of 8 bytes: 6
        // bytes of bits per row padded to a multiple of 4.
        QCOMPARE(bitmap.size(), 446);
        const QImage image = QImage::fromData(bitmap, "BMP");
        QCOMPARE(image.size(), QSize(kSize, kSize));
        QVERIFY(faceFromImage(image) == face);
    }

    // The face of a real message, folded over two header lines, read by Qt and by
    // ImageMagick: both show what uncompface decodes, upright.
    void sampleMessageFace()
    {
        const QByteArray faceText = sampleFaceText();
        QVERIFY(faceText.contains("\n "));
        const Face reference = uncompress(faceText);
        // The mark must be black at the top left and white at the bottom left, so an upside-down
        // decode fails here.
        QVERIFY(reference.black[0][0] && !reference.black[47][0]); // its mark is top left

        const QByteArray bitmap = convert(faceText);
        QCOMPARE(bitmap.size(), 446);
        QVERIFY(faceFromBitmap(bitmap) == reference);

        // ImageMagick reads the file written by convert(faceText) just above at the default path,
        // so that call must come first.
        const QByteArray pbm = runTool(QStringLiteral("convert"),
                                       {bitmapPath(), QStringLiteral("-compress"),
                                        QStringLiteral("none"), QStringLiteral("pbm:-")});
        QVERIFY2(!pbm.isEmpty(), "ImageMagick's convert could not read the bitmap");
        QVERIFY(faceFromPbm(pbm) == reference);
    }

    void fileLayout()
    {
        const QByteArray bitmap = convert(sampleFaceText());
        QCOMPARE(bitmap.size(), 446);
        QCOMPARE(bitmap.left(2), QByteArray("BM"));
        QCOMPARE(le32(bitmap, 2), 446u);
        QCOMPARE(le32(bitmap, 6), 0u); // both reserved fields
        // 62 = 14 bytes of file header + 40 of info header + 8 for the two-entry palette.
        QCOMPARE(le32(bitmap, 10), 62u);
        QCOMPARE(le32(bitmap, 14), 40u);
        QCOMPARE(le32(bitmap, 18), 48u);
        QCOMPARE(le32(bitmap, 22), 48u); // positive: bottom row first
        QCOMPARE(le16(bitmap, 26), quint16(1));
        QCOMPARE(le16(bitmap, 28), quint16(1));
        QCOMPARE(le32(bitmap, 30), 0u);
        QCOMPARE(le32(bitmap, 34), 384u);
        QCOMPARE(bitmap.mid(54, 8), QByteArray::fromHex("ffffff0000000000"));

        const QByteArray dump = runTool(QStringLiteral("uncompface"), {}, sampleFaceText());
        for (int row = 0; row < kSize; ++row) {
            // Rows are stored bottom-up, so picture row 0 sits in the last 8-byte slot.
            const QByteArray stored = bitmap.mid(62 + 8 * (kSize - 1 - row), 8);
            // Each dump line is three 7-character "0xHHHH," words plus a newline, 22 bytes in all.
            // Stripping the prefixes and commas leaves 12 hex digits, 6 bytes, and the stored row
            // adds 2 bytes of zero padding, hence "0000".
            const QByteArray words = dump.mid(22 * row, 21).replace("0x", "").replace(",", "");
            QCOMPARE(stored.toHex().toUpper(), words + "0000");
        }
    }

    void sameFileForEveryFolding_data()
    {
        QTest::addColumn<QByteArray>("folding");
        QTest::addRow("space") << QByteArray("\n ");
        QTest::addRow("tab") << QByteArray("\n\t");
        QTest::addRow("CR LF and blanks") << QByteArray("\r\n   ");
        QTest::addRow("blank only") << QByteArray(" ");
    }

    void sameFileForEveryFolding()
    {
        QFETCH(QByteArray, folding);
        // All whitespace is removed, so the only folding present is the one inserted below.
        const QByteArray compact = compress(drawnFace()).simplified().replace(" ", "");
        QByteArray folded = ' ' + compact;
        // The step includes the inserted folding's own length, so the breaks fall 60 characters of
        // face text apart, counted from a leading space.
        for (qsizetype at = 60; at < folded.size(); at += 60 + folding.size())
            folded.insert(at, folding);
        const QByteArray expected = convert(compact);
        QCOMPARE(expected.size(), 446);
        QCOMPARE(convert(folded), expected);
    }

    void textLimits()
    {
        const QByteArray face = sampleFaceText();

        // An empty text is the decoder's face for the value zero, in a complete file.
        const QByteArray empty = convert(QByteArray());
        QCOMPARE(empty.size(), 446);
        QVERIFY(faceFromBitmap(empty) == uncompress(QByteArray()));

        // Only the first 2,047 characters count: what follows is never decoded.
        QByteArray padded = face.leftJustified(2047, ' ');
        QCOMPARE(convert(padded + "Zq!junk"), convert(face));
        QVERIFY(convert(face + "Zq!junk") != convert(face)); // the same tail, within the limit

        // A text too long for the decoder still gives a complete file, of a blank face.
        const QByteArray blank = convert(QByteArray(2047, '~'));
        QCOMPARE(blank.size(), 446);
        QVERIFY(faceFromBitmap(blank) == Face());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("leavesNoFile");
        // For a folder or /dev/full the path exists beforehand, so only the return value is
        // checked.
        QTest::addRow("missing folder") << bitmapPath(QStringLiteral("missing/face.bmp")) << true;
        QTest::addRow("a folder") << test::temporaryRoot() << false;
        QTest::addRow("empty path") << QString() << true;
        if (QFile::exists(QStringLiteral("/dev/full")))
            QTest::addRow("full device") << QStringLiteral("/dev/full") << false;
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(bool, leavesNoFile);
        QCOMPARE(text2bitmap(sampleFaceText().constData(), QFile::encodeName(path).constData()), 0);
        if (leavesNoFile && !path.isEmpty())
            QVERIFY(!QFileInfo::exists(path));
        // A null output path returns 0 as well.
        QCOMPARE(text2bitmap(sampleFaceText().constData(), nullptr), 0);
    }

    void overwrites()
    {
        const QString path = bitmapPath(QStringLiteral("twice.bmp"));
        // The 1000-byte file is longer than a 446-byte bitmap, so a write that does not truncate
        // would leave junk after the new bytes.
        QFile junk(path);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(1000, 'x'));
        junk.close();

        const QByteArray other = compress(drawFace([](int x, int) { return x < 24; }));
        QCOMPARE(text2bitmap(sampleFaceText().constData(), QFile::encodeName(path).constData()), 1);
        QCOMPARE(fileBytes(path), convert(sampleFaceText()));
        QCOMPARE(text2bitmap(other.constData(), QFile::encodeName(path).constData()), 1);
        QCOMPARE(fileBytes(path), convert(other));
    }

    // The program binds the library by file name from its own folder, as the tests' folder
    // is; a missing or broken library means no face and no error.
    void programBinding()
    {
        const QString path = bitmapPath(QStringLiteral("bound.bmp"));
        QVERIFY(faceletLibraryExists());
        // The call without a library path binds the library found next to the program.
        QCOMPARE(callText2bitmap(sampleFaceText(), path), 1);
        QCOMPARE(fileBytes(path), convert(sampleFaceText()));

        QFile::remove(path);
        const QString notALibrary = bitmapPath(QStringLiteral("libFacelet.so"));
        QFile fake(notALibrary);
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not a library");
        fake.close();
        // Both a file that is not a library and a missing folder return 0 and write nothing.
        QCOMPARE(callText2bitmap(notALibrary, sampleFaceText(), path), 0);
        QCOMPARE(callText2bitmap(bitmapPath(QStringLiteral("none/libFacelet.so")), sampleFaceText(), path), 0);
        QVERIFY(!QFileInfo::exists(path));
    }
};

MAILWICK_TEST_MAIN(FaceletTest)
#include "tst_facelet.moc"
