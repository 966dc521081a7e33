// text2bitmap against the uncompface command on a set of portrait-like faces: shaded heads
// with hair, eyes, mouth and clothes, error-diffused to 1 bit as faces made from photographs
// are. Prints figures; run it from the build folder: build/bin/bench_facelet [rounds].
#include "Facelet.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Faces are 48 by 48 bits, and dumpText packs each row into three 16-bit words, so the two only
// agree while kSize is 48.
constexpr int kSize = 48;
using Shade = std::array<std::array<double, kSize>, kSize>; // 0 black .. 1 white

// True when (x, y) lies inside or on the axis-aligned ellipse around (cx, cy); at (cx + rx, cy)
// the sum is exactly 1 and counts.
bool inEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

// Each call draws its values from the shared generator, so which faces appear depends on call
// order. Later features overwrite earlier ones pixel by pixel: background, shoulders, skin, hair,
// eyes, glasses, nose, mouth, beard.
Shade portrait(std::mt19937 &random)
{
    std::uniform_real_distribution<double> u(0, 1);
    // The centre moves up to 3 px either side of x 24 and 2 px either side of y 25. With radii of
    // 13 to 17 and 16 to 20, the head stays inside the grid, from about column 4 to 44 and row 3
    // to 47.
    const double cx = 24 + (u(random) - 0.5) * 6, cy = 25 + (u(random) - 0.5) * 4;
    const double rx = 13 + u(random) * 4, ry = 16 + u(random) * 4;
    // Seven faces in ten get a light background (0.85 to 1), the rest a dark one (0.2 to 0.4).
    const double background = u(random) < 0.7 ? 0.85 + u(random) * 0.15 : 0.2 + u(random) * 0.2;
    const double skin = 0.6 + u(random) * 0.3, hair = u(random) * 0.4;
    // The hairline sits 0.3 to 0.7 vertical radii above the centre.
    const double hairline = cy - ry * (0.3 + u(random) * 0.4);
    const bool glasses = u(random) < 0.3, beard = u(random) < 0.25;
    const double clothes = u(random) * 0.5;

    Shade shade{};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // At x 0 the light takes off 0.096 and at x 47 adds 0.092; the clamp at the end keeps
            // a 0.95 background from passing 1.
            double v = background + (x - 24) * 0.004; // light from the right
            // Shoulders start 0.8 radii below the centre and widen by 1.5 px on each side per row
            // below that.
            if (y > cy + ry * 0.8 && std::abs(x - cx) < rx + (y - cy - ry * 0.8) * 1.5)
                v = clothes; // shoulders
            if (inEllipse(x, y, cx, cy, rx, ry)) {
                // At x = cx - rx the skin is 0.2 darker than its base, and at cx + rx it is 0.2
                // lighter.
                v = skin - (cx - x) / rx * 0.2; // shaded on the left
                // Hair covers the rows above the hairline, and the outer 15% of each side down to
                // the centre row. Its per-pixel noise is what the dithering turns into scattered
                // dots.
                if (y < hairline || (std::abs(x - cx) > rx * 0.85 && y < cy))
                    v = hair + u(random) * 0.15;
                if (inEllipse(x, y, cx - rx * 0.4, cy - 2, 2.5, 1.5)
                    || inEllipse(x, y, cx + rx * 0.4, cy - 2, 2.5, 1.5))
                    v = 0.05; // eyes
                // Rings of radius 4 and half-width 0.6 around each eye centre, drawn after the
                // eyes, so they cover them only where the ring passes.
                if (glasses && (std::abs(std::hypot(x - (cx - rx * 0.4), y - cy + 2) - 4) < 0.6
                                || std::abs(std::hypot(x - (cx + rx * 0.4), y - cy + 2) - 4) < 0.6))
                    v = 0;
                // Subtracts from what is already there, so it can go below 0 until the clamp.
                if (std::abs(x - cx) < 1 && y > cy && y < cy + ry * 0.35)
                    v -= 0.25; // nose shadow
                if (inEllipse(x, y, cx, cy + ry * 0.55, rx * 0.35, 1.2))
                    v = 0.15; // mouth
                // Drawn last, so below 0.4 radii under the centre it covers the mouth and nose
                // shadow too.
                if (beard && y > cy + ry * 0.4)
                    v = hair + u(random) * 0.2;
            }
            shade[y][x] = std::clamp(v, 0.0, 1.0);
        }
    }
    return shade;
}

// Floyd-Steinberg to black and white, as the usual tools make faces from photographs.
QByteArray dumpText(Shade shade)
{
    // True means a set (black) pixel. The shade is a copy, so spreading error changes only this
    // function's grid.
    std::array<std::array<bool, kSize>, kSize> black{};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double old = shade[y][x];
            black[y][x] = old < 0.5;
            // For example, a shade of 0.3 becomes black with an error of 0.3, and the right
            // neighbour gains 0.3 × 7/16 ≈ 0.13.
            const double error = old - (black[y][x] ? 0 : 1);
            auto spread = [&](int dx, int dy, double weight) {
                // Error that would fall past the left, right or bottom edge is dropped. dy is
                // never negative, so the top needs no check.
                if (x + dx >= 0 && x + dx < kSize && y + dy < kSize)
                    shade[y + dy][x + dx] += error * weight;
            };
            // The weights add up to 16/16, so away from the edges all the error stays in the
            // picture.
            spread(1, 0, 7 / 16.0), spread(-1, 1, 3 / 16.0), spread(0, 1, 5 / 16.0), spread(1, 1, 1 / 16.0);
        }
    }
    QByteArray text;
    for (int y = 0; y < kSize; ++y) {
        // Each row becomes three words with the leftmost pixel in the highest bit: 48 lines of
        // three "0x%04X," words, the text main pipes into compface.
        for (int w = 0; w < 3; ++w) {
            unsigned word = 0;
            for (int x = 0; x < 16; ++x)
                word = word << 1 | (black[y][16 * w + x] ? 1 : 0);
            // A word is at most 0xFFFF, so "0x", four digits and a comma take 7 characters plus
            // the terminator.
            char part[8];
            std::snprintf(part, sizeof part, "0x%04X,", word);
            text += part;
        }
        text += '\n';
    }
    return text;
}

// Starts the program without arguments and writes the input to its stdin. Closing the channel lets
// the program see the end of the input. ok is set only for a normal exit with code 0 within 10 s;
// whatever output arrived is returned either way.
QByteArray runTool(const QString &program, const QByteArray &input, bool *ok = nullptr)
{
    QProcess tool;
    tool.start(program, {});
    tool.write(input);
    tool.closeWriteChannel();
    const bool finished = tool.waitForFinished(10000);
    if (ok)
        *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return tool.readAllStandardOutput();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Defaults to 2000; an argument that is not a number or is below 1 gives 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTextStream out(stdout);

    // A fixed seed, so every run draws the same faces and figures can be compared between runs.
    std::mt19937 random(20251212);
    QList<QByteArray> faces;
    // Up to 64 tries to gather 16 faces; a face compface fails on or answers with empty text is
    // skipped.
    for (int attempt = 0; faces.size() < 16 && attempt < 64; ++attempt) {
        bool ok = false;
        const QByteArray text = runTool(QStringLiteral("compface"), dumpText(portrait(random)), &ok);
        if (ok && !text.trimmed().isEmpty())
            faces.append(text);
    }
    if (faces.isEmpty()) {
        out << "The compface command is needed to make the faces.\n";
        return 1;
    }
    // faces is not empty here, so taking the first face and dividing by the count are both sound.
    qsizetype shortest = faces.first().size(), longest = 0, total = 0;
    for (const QByteArray &face : faces) {
        shortest = std::min(shortest, face.size());
        longest = std::max(longest, face.size());
        total += face.size();
    }
    out << "faces: " << faces.size() << ", X-Face text " << shortest << " to " << longest
        << " characters (mean " << total / faces.size() << ")\n";

    QTemporaryDir folder;
    const QByteArray bitmap = QFile::encodeName(folder.path() + QStringLiteral("/face.bmp"));
    // Decodes every face into path, rounds times over. A call counts as failed unless text2bitmap
    // returns 1. With 2000 rounds and 16 faces that is 32000 calls, and their total time gives
    // calls per second.
    auto measure = [&](const char *label, const QByteArray &path) {
        QElapsedTimer clock;
        clock.start();
        int failed = 0;
        for (int r = 0; r < rounds; ++r)
            for (const QByteArray &face : faces)
                failed += text2bitmap(face.constData(), path.constData()) == 1 ? 0 : 1;
        const double seconds = clock.nsecsElapsed() / 1e9;
        const double calls = double(rounds) * faces.size();
        out << label << qRound64(calls / seconds) << " calls/s, "
            << QString::number(seconds / calls * 1e6, 'f', 1) << " us per call"
            << (failed ? QStringLiteral(" (%1 failed)").arg(failed) : QString()) << "\n";
    };
    measure("text2bitmap, file in the temporary folder: ", bitmap);
    // With /dev/null as the target, the cost of writing a file mostly drops out and the decoding
    // remains.
    measure("text2bitmap, written to /dev/null:         ", "/dev/null");

    // Only 5 rounds, since each face starts a process of its own.
    const int commandRounds = 5;
    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < commandRounds; ++r)
        for (const QByteArray &face : faces)
            runTool(QStringLiteral("uncompface"), face);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double runs = double(commandRounds) * faces.size();
    out << "uncompface command (a process per face):   " << qRound64(runs / seconds)
        << " faces/s, " << QString::number(seconds / runs * 1e3, 'f', 2) << " ms per face\n";
    return 0;
}
