// Draws the program's built-in pictures: the beveled dialog background, the button glyphs in
// their four looks, the mail picture, the link cursor, the report toolbar icons, the moon
// frames of the about window, the alarm editor's arrows and the program icon.
// Usage: draw_pictures <resources folder>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

// The output folder from the command line. save() puts it in front of every relative path, so main
// must set it before any draw function runs.
QString g_root;

// One palette for the whole set.
const QColor ink(0x2b, 0x33, 0x45);          // outlines and glyphs
const QColor paper(0xff, 0xf8, 0xe8);        // envelope paper, light
const QColor paperShade(0xf1, 0xdf, 0xb8);   // envelope paper, shaded
const QColor paperInk(0x5a, 0x40, 0x1e);     // envelope outline
const QColor flameOuter(0xff, 0x93, 0x1c);
const QColor flameInner(0xff, 0xe1, 0x5a);
const QColor sealRed(0xc0, 0x39, 0x2b);
const QColor accent(0x2f, 0x74, 0xc8);       // arrows, links
const QColor accentDark(0x1b, 0x4a, 0x8a);
const QColor green(0x3a, 0x9a, 0x4c);
const QColor greenDark(0x1f, 0x62, 0x2c);
const QColor panelTop(0xf3, 0xf6, 0xfa);     // beveled background
const QColor panelBottom(0xd6, 0xde, 0xe9);
const QColor bevelLight(0xff, 0xff, 0xff);
const QColor bevelShadow(0x7c, 0x89, 0x9e);
const QColor bevelDark(0x4e, 0x5a, 0x6e);

// Every picture starts fully transparent, so any pixel left unpainted stays see-through unless the
// picture is saved as opaque.
QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Makes any missing folders, then writes a PNG. A write failure ends the program with status 1, so
// a run either writes every picture or stops at the first one it cannot write.
void save(const QImage &img, const QString &path, bool opaque = false)
{
    const QString full = g_root + QLatin1Char('/') + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    // Opaque pictures drop the alpha channel. Only callers that paint every pixel ask for this:
    // the beveled buttons, which fill the whole face, and the background, whose gradient covers
    // the whole rectangle.
    const QImage out = img.convertToFormat(opaque ? QImage::Format_RGB888 : QImage::Format_ARGB32);
    if (!out.save(full, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(full));
        std::exit(1);
    }
}

// Hand-placed pixels: one string per row, one character per pixel, '.' transparent.
QImage pixels(const std::vector<const char *> &rows, const std::map<char, QColor> &colours)
{
    const int h = int(rows.size());
    // The width comes from the first row. The inner loop also stops at each row's terminating NUL,
    // so a shorter row simply leaves its right end transparent.
    const int w = int(std::strlen(rows[0]));
    QImage img = canvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w && rows[y][x]; ++x) {
            // Any character missing from the map, '.' among them, leaves its pixel transparent.
            const auto it = colours.find(rows[y][x]);
            if (it != colours.end())
                img.setPixelColor(x, y, it->second);
        }
    return img;
}

// Blends each channel, alpha included, in a straight line: t = 0 gives a and t = 1 gives b. For
// example, the red 0xe0 (224) lightened 0.1 toward white becomes 224 + 31 × 0.1 ≈ 227.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// ---------------------------------------------------------------- dialog buttons (7 x 7)

// 5 x 5 glyphs; 'X' is the glyph colour, other letters are fixed colours.
struct Glyph {
    // The stem of the file names. "CLOSE" gives CLOSE_NORMAL.png plus the three CLOSE_3D_ files.
    const char *word;
    // drawGlyph reads exactly five rows of five characters with no bounds check, so every entry
    // must keep that shape.
    std::vector<const char *> rows;
    QColor lit; // glyph colour while the pointer is over the beveled button
};

const std::vector<Glyph> &glyphs()
{
    static const std::vector<Glyph> all = {
        {"CLOSE", {"X...X", ".X.X.", "..X..", ".X.X.", "X...X"}, QColor(0xc6, 0x28, 0x28)},
        {"HIDE", {".....", ".....", ".....", "XXXXX", "XXXXX"}, accent},
        {"REPORT", {"X.XXX", ".....", "X.XXX", ".....", "X.XXX"}, accent},
        {"TASKS", {".XXX.", "X.X.X", "X.XXX", "X...X", ".XXX."}, QColor(0xd0, 0x70, 0x00)},
        {"OPTIONS", {"X.X.X", ".XXX.", "XX.XX", ".XXX.", "X.X.X"}, accent},
        {"COLORS", {"RR.YY", "RR.YY", ".....", "GG.BB", "GG.BB"}, QColor()},
        {"ANIMATE", {"..X..", ".XXX.", "XXXXX", ".XXX.", "X...X"}, QColor(0xd0, 0x70, 0x00)},
    };
    return all;
}

// Gives the fixed colours for the letters R, Y, G and B used by the COLORS glyph, each moved
// toward white by the fraction light; 0 leaves them unchanged.
std::map<char, QColor> swatch(double light)
{
    auto l = [light](QColor c) { return mix(c, Qt::white, light); };
    return {{'R', l(QColor(0xe0, 0x30, 0x30))}, {'Y', l(QColor(0xf0, 0xb8, 0x00))},
            {'G', l(QColor(0x2e, 0xa0, 0x44))}, {'B', l(QColor(0x2a, 0x64, 0xd0))}};
}

// The default offsets of 1 place the 5 × 5 glyph in pixels 1..5 of a 7 × 7 button, leaving a
// one-pixel border for the bevel.
void drawGlyph(QImage &img, const Glyph &g, const QColor &colour, double swatchLight, int dx = 1,
               int dy = 1)
{
    auto colours = swatch(swatchLight);
    // 'X' is added after the swatch letters. Pixels whose letter is not in the map, such as '.',
    // keep whatever colour is already there: the button face, or transparency on the flat canvas.
    colours['X'] = colour;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const auto it = colours.find(g.rows[y][x]);
            if (it != colours.end())
                img.setPixelColor(x + dx, y + dy, it->second);
        }
}

// The three beveled looks. The fourth, flat look is drawn directly in drawButtons.
enum class Look { Raised, Lit, Pressed };

QImage bevelButton(const Glyph &g, Look look)
{
    QImage img = canvas(7, 7);
    const QColor face = look == Look::Lit       ? QColor(0xff, 0xf7, 0xdc)
                        : look == Look::Pressed ? QColor(0xc9, 0xd2, 0xdf)
                                                : QColor(0xe8, 0xed, 0xf4);
    img.fill(face);
    // Pressed swaps the light and dark edges, so the button looks pushed in instead of raised.
    const QColor hi = look == Look::Pressed ? bevelDark : bevelLight;
    const QColor lo = look == Look::Pressed ? bevelLight : bevelDark;
    // Top row and left column get hi; bottom row and right column get lo. The two mixed corners
    // are written twice here and then overwritten just below.
    for (int i = 0; i < 7; ++i) {
        img.setPixelColor(i, 0, hi);
        img.setPixelColor(0, i, hi);
        img.setPixelColor(i, 6, lo);
        img.setPixelColor(6, i, lo);
    }
    // The two corners where light meets shadow take the middle tone.
    img.setPixelColor(6, 0, mix(hi, lo, 0.5));
    img.setPixelColor(0, 6, mix(hi, lo, 0.5));
    // COLORS has an invalid lit colour, so it keeps ink even in the lit look; the others take
    // their own hover colour.
    const QColor glyph = look == Look::Lit && g.lit.isValid() ? g.lit : ink;
    // The swatch letters are lightened 0 when lit, 0.15 when pressed and 0.1 when raised, so the
    // coloured squares follow the face's brightness.
    drawGlyph(img, g, glyph, look == Look::Lit ? 0.0 : look == Look::Pressed ? 0.15 : 0.1);
    return img;
}

// Writes four files per glyph: one flat picture on transparency and three opaque beveled ones.
// After the loop it writes one hover spot shared by all the flat buttons.
void drawButtons()
{
    for (const Glyph &g : glyphs()) {
        const QString w = QString::fromLatin1(g.word);
        QImage flat = canvas(7, 7);
        drawGlyph(flat, g, QColor(0x1a, 0x1f, 0x2a), 0.0);
        save(flat, "pictures/modern/" + w + "_NORMAL.png");
        save(bevelButton(g, Look::Raised), "pictures/modern/" + w + "_3D_NORMAL.png", true);
        save(bevelButton(g, Look::Lit), "pictures/modern/" + w + "_3D_OVER.png", true);
        save(bevelButton(g, Look::Pressed), "pictures/modern/" + w + "_3D_DOWN.png", true);
    }
    // Shared hover look of the flat style: a dark rounded spot with a light centre.
    const QImage over = pixels({".DDDDD.", "DDDDDDD", "DDDLDDD", "DDLWLDD", "DDDLDDD", "DDDDDDD",
                                ".DDDDD."},
                               {{'D', QColor(0x1a, 0x1f, 0x2a, 220)},
                                {'L', QColor(0xff, 0xd8, 0x70)},
                                {'W', QColor(0xff, 0xff, 0xff)}});
    save(over, "pictures/modern/BUTTON_OVER.png");
}

// ---------------------------------------------------------------- beveled background (329 x 74)

// Button places of the dialog, in pixels (design positions in twips divided by 15).
const std::vector<QPoint> visibleButtons = {{312, 8}, {312, 24}, {312, 40}, {312, 56}, {296, 8}};

// The gradient fill goes from the top of the path's bounding box to its bottom. The white outline
// is drawn half a pixel down and right, then the dark outline on the path itself is drawn over it,
// so white shows only along the lower-right side.
void sunkenPath(QPainter &p, const QPainterPath &path, const QColor &fillTop,
                const QColor &fillBottom)
{
    const QRectF r = path.boundingRect();
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, fillTop);
    fill.setColorAt(1, fillBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    // Light falls from the top left: the shadow edge is up and left, the light edge down and right.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 230), 1));
    p.drawPath(path.translated(0.5, 0.5));
    p.setPen(QPen(QColor(0x6a, 0x78, 0x8f, 200), 1));
    p.drawPath(path);
}

// The layers are painted in order: gradient, glow, picture well, button sockets, stripes and outer
// edge. The edge comes last so that nothing painted earlier covers the two-pixel frame.
void drawBackground()
{
    const int W = 329, H = 74;
    QImage img = canvas(W, H);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient body(0, 0, 0, H);
    body.setColorAt(0, panelTop);
    body.setColorAt(0.55, QColor(0xe6, 0xeb, 0xf2));
    body.setColorAt(1, panelBottom);
    p.fillRect(img.rect(), body);

    // A soft warm glow behind the picture, as of the wick's flame.
    QRadialGradient glow(QPointF(24, 40), 44);
    glow.setColorAt(0, QColor(0xff, 0xe6, 0xa8, 110));
    glow.setColorAt(1, QColor(0xff, 0xe6, 0xa8, 0));
    p.fillRect(img.rect(), glow);

    // Picture well: 34 x 34 around the 32 x 32 picture at (8, 24).
    QPainterPath well;
    // The half-pixel origin lets a one-pixel antialiased pen land on whole pixel columns 6 and 41
    // and rows 22 and 57. That leaves a one-pixel gap around the picture, which covers pixels
    // 8..39.
    well.addRoundedRect(QRectF(6.5, 22.5, 35, 35), 3, 3);
    sunkenPath(p, well, QColor(0xdc, 0xe3, 0xec, 160), QColor(0xf2, 0xf5, 0xf9, 160));

    // Each visible button sits in a small sunken socket.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QPoint &b : visibleButtons) {
        // The socket is 9 × 9 and starts one pixel above and left of the 7 × 7 button. Its dark
        // lines run along the top and left; its white lines lie one pixel beyond the bottom and
        // right. For the button at (312, 8), the socket covers (311, 7)..(319, 15), with white on
        // row 16 and column 320.
        const QRect socket(b.x() - 1, b.y() - 1, 9, 9);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc4, 0xcd, 0xda));
        p.drawRect(socket);
        p.setPen(QColor(0x8e, 0x9b, 0xb0));
        p.drawLine(socket.topLeft(), socket.topRight() - QPoint(1, 0));
        p.drawLine(socket.topLeft(), socket.bottomLeft() - QPoint(0, 1));
        p.setPen(Qt::white);
        p.drawLine(socket.bottomLeft() + QPoint(0, 1), socket.bottomRight() + QPoint(1, 1));
        p.drawLine(socket.topRight() + QPoint(1, 0), socket.bottomRight() + QPoint(1, 1));
    }

    // Airmail stripes along the bottom edge: slanted red and blue bars with paper between.
    for (int y = 66; y < 70; ++y)
        for (int x = 3; x < W - 3; ++x) {
            // Adding 69 − y moves the pattern one pixel per row, which makes the bars slant.
            // Modulo 18 then divided by 6 gives three bands, each 6 wide. At y = 69: x = 3 is band
            // 0 (red), x = 9 is band 1 (skipped, paper) and x = 15 is band 2 (blue).
            const int band = ((x + (69 - y)) % 18) / 6;
            if (band == 1)
                continue;
            const QColor c = band == 0 ? QColor(0xc8, 0x3a, 0x3a) : QColor(0x2f, 0x5f, 0xb0);
            // Blending at 55% lets the panel gradient show through the stripes.
            img.setPixelColor(x, y, mix(img.pixelColor(x, y), c, 0.55));
        }

    // Raised outer edge, two pixels deep.
    auto line = [&](int x1, int y1, int x2, int y2, const QColor &c) {
        p.setPen(QPen(c, 1));
        p.drawLine(x1, y1, x2, y2);
    };
    // Dark lines are drawn after light ones, so where they meet at (W−1, 0) and (0, H−1) the dark
    // edge wins.
    line(0, 0, W - 1, 0, bevelLight);
    line(0, 0, 0, H - 1, bevelLight);
    line(1, 1, W - 2, 1, QColor(0xfb, 0xfc, 0xfe));
    line(1, 1, 1, H - 2, QColor(0xfb, 0xfc, 0xfe));
    line(0, H - 1, W - 1, H - 1, bevelDark);
    line(W - 1, 0, W - 1, H - 1, bevelDark);
    line(1, H - 2, W - 2, H - 2, bevelShadow);
    line(W - 2, 1, W - 2, H - 2, bevelShadow);
    // The painter is ended so all painting is in the image before save() converts and writes it.
    p.end();
    save(img, "pictures/modern/BACKGROUND.png", true);
}

// ---------------------------------------------------------------- brand: envelope and flame

QPainterPath flamePath(QPointF base, double w, double h, double lean)
{
    // Builds a teardrop. The tip sits h above the base, shifted sideways by lean. The sides are
    // widest, at ±w/2, 0.2h above the base, and the bottom bulges 0.05h below it. For example,
    // base (64, 38), w 24, h 34, lean 3 gives a tip at (67, 4), sides at x 52 and 76 on y 31.2,
    // and a bottom at y 39.7.
    QPainterPath f;
    const QPointF tip(base.x() + lean, base.y() - h);
    f.moveTo(tip);
    f.cubicTo(QPointF(base.x() + w * 0.15 + lean * 0.5, base.y() - h * 0.6),
              QPointF(base.x() + w * 0.5, base.y() - h * 0.35), QPointF(base.x() + w * 0.5, base.y() - h * 0.2));
    f.cubicTo(QPointF(base.x() + w * 0.5, base.y() + h * 0.02), QPointF(base.x() + w * 0.2, base.y() + h * 0.05),
              base + QPointF(0, h * 0.05));
    f.cubicTo(QPointF(base.x() - w * 0.2, base.y() + h * 0.05), QPointF(base.x() - w * 0.5, base.y() + h * 0.02),
              QPointF(base.x() - w * 0.5, base.y() - h * 0.2));
    f.cubicTo(QPointF(base.x() - w * 0.5, base.y() - h * 0.4), QPointF(base.x() - w * 0.1 + lean * 0.5, base.y() - h * 0.6),
              tip);
    f.closeSubpath();
    return f;
}

// The envelope with its wick, in a 128-unit design box, drawn at any scale.
void drawBrand(QPainter &p, double s, bool shadow)
{
    // save/restore around the scale leave the caller's painter as it was. Every coordinate below
    // is in 128-unit design space; s = 1 draws it at 128 pixels.
    p.save();
    p.scale(s, s);
    const double lw = 3.2;

    if (shadow) {
        QRadialGradient sh(QPointF(64, 118), 56);
        sh.setColorAt(0, QColor(0, 0, 0, 70));
        sh.setColorAt(1, QColor(0, 0, 0, 0));
        p.save();
        // Translating to (64, 118), scaling, then translating back squashes the 56-radius circle
        // to 0.14 of its height around a fixed centre. The result is a flat shadow about 112 units
        // wide and 16 tall.
        p.translate(64, 118);
        p.scale(1, 0.14);
        p.translate(-64, -118);
        p.setPen(Qt::NoPen);
        p.setBrush(sh);
        p.drawEllipse(QPointF(64, 118), 56, 56);
        p.restore();
    }

    // Glow around the flame.
    QRadialGradient glow(QPointF(64, 26), 34);
    glow.setColorAt(0, QColor(0xff, 0xd2, 0x60, 120));
    glow.setColorAt(1, QColor(0xff, 0xd2, 0x60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(64, 26), 34, 34);

    // The envelope body spans x 10..118 and y 46..114. The flap, seal and wick below are placed
    // against these edges.
    const QRectF body(10, 46, 108, 68);
    QLinearGradient bodyFill(body.topLeft(), body.bottomLeft());
    bodyFill.setColorAt(0, paper);
    bodyFill.setColorAt(1, paperShade);
    p.setBrush(bodyFill);
    p.setPen(QPen(paperInk, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(body, 7, 7);

    // Lower folds.
    p.setPen(QPen(QColor(0xc9, 0xad, 0x7a), lw * 0.7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 110), QPointF(52, 80));
    p.drawLine(QPointF(114, 110), QPointF(76, 80));

    // Flap.
    QPainterPath flap;
    flap.moveTo(12, 49);
    flap.quadTo(40, 72, 64, 88);
    flap.quadTo(88, 72, 116, 49);
    QLinearGradient flapFill(QPointF(0, 48), QPointF(0, 88));
    flapFill.setColorAt(0, QColor(0xfb, 0xee, 0xd2));
    flapFill.setColorAt(1, QColor(0xf4, 0xe2, 0xbc));
    p.setBrush(flapFill);
    p.setPen(QPen(paperInk, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(flap);

    // Wax seal.
    QRadialGradient seal(QPointF(60, 82), 14);
    seal.setColorAt(0, QColor(0xe2, 0x5a, 0x48));
    seal.setColorAt(1, QColor(0x9c, 0x25, 0x1b));
    p.setBrush(seal);
    p.setPen(QPen(QColor(0x74, 0x1a, 0x12), lw * 0.7));
    p.drawEllipse(QPointF(64, 87), 11, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc0, 0xa8, 200));
    p.drawPath(flamePath(QPointF(64, 92), 7, 12, 0.8));

    // Wick.
    p.setPen(QPen(QColor(0x3b, 0x2a, 0x14), lw * 0.9, Qt::SolidLine, Qt::RoundCap));
    // The wick runs from the top of the envelope body at y 46 up to y 37, just above the flame's
    // base at y 38, so the flame hides its top.
    p.drawLine(QPointF(64, 46), QPointF(64.5, 37));

    // Flame.
    QLinearGradient outer(QPointF(0, 4), QPointF(0, 40));
    outer.setColorAt(0, QColor(0xff, 0x6a, 0x10));
    outer.setColorAt(0.6, flameOuter);
    outer.setColorAt(1, QColor(0xff, 0xb8, 0x3a));
    p.setBrush(outer);
    p.setPen(QPen(QColor(0xc4, 0x52, 0x08), lw * 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Three flamePaths are drawn from outer to inner, each smaller and set one unit higher, so the
    // brightest core lies on top.
    p.drawPath(flamePath(QPointF(64, 38), 24, 34, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(flameInner);
    p.drawPath(flamePath(QPointF(64, 37), 13, 20, 1.5));
    p.setBrush(QColor(0xff, 0xfb, 0xe8));
    p.drawPath(flamePath(QPointF(64, 36), 6, 9, 0.5));
    p.restore();
}

void drawAppIcons()
{
    // The same design is drawn at both sizes: s = 1 for 128 pixels and 48/128 = 0.375 for 48
    // pixels.
    for (int size : {128, 48}) {
        QImage img = canvas(size, size);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        drawBrand(p, size / 128.0, true);
        p.end();
        save(img, size == 128 ? "pictures/app/mailwick.png" : "pictures/app/mailwick-48.png");
    }
}

// 32 x 32 mail picture, drawn on the pixel grid so its edges stay sharp at this size.
void drawMailman()
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QRadialGradient glow(QPointF(16, 7), 9);
    glow.setColorAt(0, QColor(0xff, 0xd2, 0x60, 110));
    glow.setColorAt(1, QColor(0xff, 0xd2, 0x60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(16, 7), 9, 9);

    // The half-pixel coordinates put one-pixel outlines on pixel centres, so each edge fills
    // exactly one row or column.
    const QRectF body(1.5, 12.5, 29, 17);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, paper);
    fill.setColorAt(1, paperShade);
    p.setBrush(fill);
    p.setPen(QPen(paperInk, 1));
    p.drawRoundedRect(body, 2, 2);
    p.setPen(QPen(QColor(0xcf, 0xb3, 0x80), 1));
    p.drawLine(QPointF(3, 28), QPointF(12, 21));
    p.drawLine(QPointF(29, 28), QPointF(20, 21));
    QPainterPath flap;
    flap.moveTo(2, 13);
    flap.lineTo(16, 23.5);
    flap.lineTo(30, 13);
    p.setBrush(QColor(0xf8, 0xe8, 0xc6));
    p.setPen(QPen(paperInk, 1));
    p.drawPath(flap);
    QRadialGradient seal(QPointF(15, 22), 4);
    seal.setColorAt(0, QColor(0xe8, 0x60, 0x4c));
    seal.setColorAt(1, QColor(0xa8, 0x28, 0x1c));
    p.setBrush(seal);
    p.setPen(QPen(QColor(0x7a, 0x1c, 0x12), 0.8));
    p.drawEllipse(QPointF(16, 23), 3, 3);

    p.setPen(QPen(QColor(0x3b, 0x2a, 0x14), 1.2, Qt::SolidLine, Qt::FlatCap));
    // The wick ends at y 9.5, which is also the base of the outer flame below.
    p.drawLine(QPointF(16, 12.5), QPointF(16, 9.5));
    p.setPen(QPen(QColor(0xc4, 0x52, 0x08), 0.8));
    QLinearGradient outer(QPointF(0, 1), QPointF(0, 10));
    outer.setColorAt(0, QColor(0xff, 0x6a, 0x10));
    outer.setColorAt(1, flameOuter);
    p.setBrush(outer);
    p.drawPath(flamePath(QPointF(16, 9.5), 7, 9, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(flameInner);
    p.drawPath(flamePath(QPointF(16, 9.2), 3.6, 5, 0.5));
    p.end();
    save(img, "pictures/modern/MAILMAN.png");
}

// ---------------------------------------------------------------- link cursor (32 x 32)

void drawCursor()
{
    const std::vector<const char *> hand = {
        "....BBB.............",
        "...BWWWB............",
        "...BWWWB............",
        "...BWWWB............",
        "...BWWWB............",
        "...BWWWBBBB.........",
        "...BWWWBWWWBBBB.....",
        "...BWWWBWWWBWWWBBB..",
        ".BBBWWWBWWWBWWWBWWB.",
        "BWWBWWWBWWWBWWWBWWB.",
        "BWWBWWWWWWWWWWWWWWB.",
        "BWWWBWWWWWWWWWWWWWB.",
        ".BWWWWWWWWWWWWWWWWB.",
        ".BWWWWWWWWWWWWWWWWB.",
        "..BWWWWWWWWWWWWWWWB.",
        "...BWWWWWWWWWWWWWWB.",
        "...BWWWWWWWWWWWWWB..",
        "....BWWWWWWWWWWWWB..",
        "....BWWWWWWWWWWWB...",
        ".....BWWWWWWWWWWB...",
        ".....BWWWWWWWWWWB...",
        ".....BBBBBBBBBBBB...",
    };
    // The hand is 20 × 22 and is drawn at the top-left corner of a 32 × 32 transparent canvas.
    const QImage shape = pixels(hand, {{'B', QColor(0x10, 0x10, 0x10)}, {'W', Qt::white}});
    QImage img = canvas(32, 32);
    QPainter p(&img);
    // A faint shadow lifts the hand off light backgrounds.
    QImage shadow = shape;
    // Every pixel the hand covers becomes translucent black in the copy. That copy is drawn one
    // pixel down and right first, so after the hand is drawn over it, the shadow shows only along
    // the hand's lower-right edges.
    for (int y = 0; y < shadow.height(); ++y)
        for (int x = 0; x < shadow.width(); ++x)
            if (shadow.pixelColor(x, y).alpha())
                shadow.setPixelColor(x, y, QColor(0, 0, 0, 60));
    p.drawImage(1, 1, shadow);
    p.drawImage(0, 0, shape);
    p.end();
    save(img, "cursors/URL.png");
}

// ---------------------------------------------------------------- report toolbar (16 x 16)

QPainterPath arrow(QPointF from, QPointF to, double shaft, double head, double headLength)
{
    // An arrow along from -> to, tip at 'to'.
    const QPointF d = to - from;
    // The arrow is built along the x axis from the origin, then rotated by atan2 and moved to
    // from, so one shape serves every direction. For example, from (11, 8) to (1, 8) with shaft 3,
    // head 7 and head length 4 gives len 10 and a rotation of π: the shaft covers 6 units and the
    // tip lands on (1, 8).
    const double len = std::hypot(d.x(), d.y());
    QPainterPath a;
    a.moveTo(0, -shaft / 2);
    a.lineTo(len - headLength, -shaft / 2);
    a.lineTo(len - headLength, -head / 2);
    a.lineTo(len, 0);
    a.lineTo(len - headLength, head / 2);
    a.lineTo(len - headLength, shaft / 2);
    a.lineTo(0, shaft / 2);
    a.closeSubpath();
    QTransform t;
    t.translate(from.x(), from.y());
    t.rotateRadians(std::atan2(d.y(), d.x()));
    return t.map(a);
}

QPainterPath doubleArrow(QPointF a, QPointF b, double shaft, double head, double headLength)
{
    // Two arrows point outward from the midpoint, and their shafts overlap there. simplified()
    // merges the union into one outline, so no seam is stroked. From (8, 2.5) to (8, 13.5), each
    // half is 5.5 long: 1.5 of shaft and a 4-unit head.
    const QPointF mid = (a + b) / 2;
    QPainterPath p = arrow(mid, a, shaft, head, headLength).united(arrow(mid, b, shaft, head, headLength));
    return p.simplified();
}

void fillArrow(QPainter &p, const QPainterPath &path, const QColor &fill, const QColor &edge)
{
    // The fill runs from 25% lighter at the top left to the given colour at the bottom right. The
    // miter join keeps the arrow's points sharp.
    QLinearGradient g(path.boundingRect().topLeft(), path.boundingRect().bottomRight());
    g.setColorAt(0, fill.lighter(125));
    g.setColorAt(1, fill);
    p.setBrush(g);
    p.setPen(QPen(edge, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
}

// Each toolbar icon gets a fresh transparent 16 × 16 antialiased canvas. The painter is ended
// before the image is returned.
QImage icon16(const std::function<void(QPainter &)> &draw)
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return img;
}

void envelope16(QPainter &p, bool open)
{
    // When open, the flap and the letter are drawn first. The front panel drawn below then covers
    // the lower part of the letter, and the function returns before the closed body is drawn.
    if (open) {
        // Open flap above, a letter peeking out.
        QPainterPath flap;
        flap.moveTo(1.5, 7.5);
        flap.lineTo(8, 2.5);
        flap.lineTo(14.5, 7.5);
        p.setBrush(QColor(0xee, 0xd9, 0xad));
        p.setPen(QPen(paperInk, 1));
        p.drawPath(flap);
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(0x8a, 0x94, 0xa6), 1));
        p.drawRect(QRectF(3.5, 4.5, 9, 7));
        p.setPen(QPen(QColor(0x9c, 0xb4, 0xd8), 1));
        p.drawLine(QPointF(5, 6.5), QPointF(11, 6.5));
        p.drawLine(QPointF(5, 8.5), QPointF(10, 8.5));
    }
    // For the open envelope only this rectangle's top and bottom matter, setting the gradient over
    // the front's y range 7.5..13.5.
    const QRectF body(1.5, open ? 7.5 : 3.5, 13, open ? 6 : 9);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, paper);
    fill.setColorAt(1, paperShade);
    if (open) {
        QPainterPath front;
        front.moveTo(1.5, 7.5);
        front.lineTo(8, 11.5);
        front.lineTo(14.5, 7.5);
        front.lineTo(14.5, 13.5);
        front.lineTo(1.5, 13.5);
        front.closeSubpath();
        p.setBrush(fill);
        p.setPen(QPen(paperInk, 1));
        p.drawPath(front);
        return;
    }
    p.setBrush(fill);
    p.setPen(QPen(paperInk, 1));
    p.drawRect(body);
    QPainterPath flap;
    flap.moveTo(1.5, 3.5);
    flap.lineTo(8, 9);
    flap.lineTo(14.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void edgeBar(QPainter &p, QRectF r)
{
    p.setBrush(QColor(0x8a, 0x96, 0xaa));
    p.setPen(QPen(ink, 1));
    p.drawRect(r);
}

void drawReportIcons()
{
    // Each name becomes pictures/report/<name>.png.
    auto put = [](const char *name, const std::function<void(QPainter &)> &draw) {
        save(icon16(draw), QStringLiteral("pictures/report/%1.png").arg(QLatin1String(name)));
    };

    put("message", [](QPainter &p) { envelope16(p, false); });
    put("open_messages", [](QPainter &p) { envelope16(p, true); });
    // A red disc with a white cross covers the lower-right corner of the closed envelope.
    put("dismiss", [](QPainter &p) {
        envelope16(p, false);
        p.setBrush(QColor(0xd9, 0x3a, 0x2e));
        p.setPen(QPen(QColor(0x8e, 0x1d, 0x14), 1));
        p.drawEllipse(QPointF(11.5, 11.5), 4, 4);
        p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(13, 13));
        p.drawLine(QPointF(13, 10), QPointF(10, 13));
    });
    put("re_notify", [](QPainter &p) {
        // A bell ringing.
        QPainterPath bell;
        bell.moveTo(3.5, 11.5);
        bell.cubicTo(5, 10.5, 4.5, 8, 5, 6);
        bell.cubicTo(5.5, 3.5, 10.5, 3.5, 11, 6);
        bell.cubicTo(11.5, 8, 11, 10.5, 12.5, 11.5);
        bell.closeSubpath();
        QLinearGradient g(QPointF(4, 0), QPointF(12, 0));
        g.setColorAt(0, QColor(0xff, 0xe0, 0x70));
        g.setColorAt(1, QColor(0xe0, 0x9c, 0x10));
        p.setBrush(g);
        p.setPen(QPen(QColor(0x80, 0x52, 0x06), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(bell);
        p.drawEllipse(QPointF(8, 13), 1.5, 1.5);
        p.drawLine(QPointF(8, 3.5), QPointF(8, 2.5));
        p.setPen(QPen(accent, 1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(1.5, 6), QPointF(2.5, 4.5));
        p.drawLine(QPointF(1, 9), QPointF(2.5, 8.5));
        p.drawLine(QPointF(14.5, 6), QPointF(13.5, 4.5));
        p.drawLine(QPointF(15, 9), QPointF(13.5, 8.5));
    });
    // Each half draws an arc starting at 170° and sweeping −115°, ending at 55°. The second half
    // is the same shape turned 180° about the centre.
    put("synchronize", [](QPainter &p) {
        // Two arrows chasing each other round a circle, clockwise.
        const double r = 5, band = 2.2;
        for (int half = 0; half < 2; ++half) {
            p.save();
            p.translate(8, 8);
            p.rotate(180.0 * half);
            QPainterPath arc;
            arc.arcMoveTo(QRectF(-r, -r, 2 * r, 2 * r), 170);
            arc.arcTo(QRectF(-r, -r, 2 * r, 2 * r), 170, -115);
            QPainterPathStroker st;
            st.setWidth(band);
            st.setCapStyle(Qt::FlatCap);
            const QPainterPath body = st.createStroke(arc);
            const double end = 55 * M_PI / 180;
            // y is negated because screen y points down. along is the arc's tangent at 55°, and
            // across is the outward radius. The head's tip lies 4.2 along the tangent, and its
            // base spans 3.2 either side of the band's centre line.
            const QPointF at(r * std::cos(end), -r * std::sin(end));
            const QPointF along(std::sin(end), std::cos(end)); // clockwise on the screen
            const QPointF across(std::cos(end), -std::sin(end));
            QPainterPath head;
            head.moveTo(at + along * 4.2);
            head.lineTo(at + across * 3.2);
            head.lineTo(at - across * 3.2);
            head.closeSubpath();
            // The stroked band and its head are united into one path, so they fill and outline as
            // a single shape.
            fillArrow(p, body.united(head).simplified(), green, greenDark);
            p.restore();
        }
    });
    // The shaft width, head width and head length are shared by the four single arrows below. Each
    // lambda captures them by value.
    const double sh = 3, hd = 7, hl = 4;
    // An edge bar at the right, with the arrow pointing away from it to x 1.
    put("levo", [=](QPainter &p) {
        edgeBar(p, QRectF(12.5, 1.5, 2, 13));
        fillArrow(p, arrow(QPointF(11, 8), QPointF(1, 8), sh, hd, hl), accent, accentDark);
    });
    put("desno", [=](QPainter &p) {
        edgeBar(p, QRectF(1.5, 1.5, 2, 13));
        fillArrow(p, arrow(QPointF(5, 8), QPointF(15, 8), sh, hd, hl), accent, accentDark);
    });
    put("dole", [=](QPainter &p) {
        edgeBar(p, QRectF(1.5, 1.5, 13, 2));
        fillArrow(p, arrow(QPointF(8, 5), QPointF(8, 15), sh, hd, hl), accent, accentDark);
    });
    put("gore", [=](QPainter &p) {
        edgeBar(p, QRectF(1.5, 12.5, 13, 2));
        fillArrow(p, arrow(QPointF(8, 11), QPointF(8, 1), sh, hd, hl), accent, accentDark);
    });
    // Two thin bars at the top and bottom, with a double arrow between them whose tips stop one
    // unit short of each bar.
    put("rasiri_sj", [=](QPainter &p) {
        edgeBar(p, QRectF(1.5, 0.5, 13, 1));
        edgeBar(p, QRectF(1.5, 14.5, 13, 1));
        fillArrow(p, doubleArrow(QPointF(8, 2.5), QPointF(8, 13.5), sh, hd, 4), accent, accentDark);
    });
    put("rasiri_iz", [=](QPainter &p) {
        edgeBar(p, QRectF(0.5, 1.5, 1, 13));
        edgeBar(p, QRectF(14.5, 1.5, 1, 13));
        fillArrow(p, doubleArrow(QPointF(2.5, 8), QPointF(13.5, 8), sh, hd, 4), accent, accentDark);
    });
    put("options", [](QPainter &p) {
        // Body and eight teeth; the upright and level teeth sit on whole pixels.
        QPainterPath gear;
        gear.addEllipse(QPointF(8, 8), 5.5, 5.5);
        // Four 3 × 15 bars through the centre, turned 0°, 45°, 90° and 135°, give eight tooth
        // ends. Each reaches 7.5 from the centre, 2 beyond the 5.5-radius body.
        for (int i = 0; i < 4; ++i) {
            QPainterPath tooth;
            tooth.addRect(QRectF(-1.5, -7.5, 3, 15));
            gear = gear.united(QTransform().translate(8, 8).rotate(45.0 * i).map(tooth));
        }
        gear = gear.simplified();
        QPainterPath hole;
        hole.addEllipse(QPointF(8, 8), 2.5, 2.5);
        gear = gear.subtracted(hole);
        QLinearGradient g(QPointF(2, 2), QPointF(14, 14));
        g.setColorAt(0, QColor(0xb8, 0xc4, 0xd6));
        g.setColorAt(1, QColor(0x6c, 0x7c, 0x96));
        p.setBrush(g);
        p.setPen(QPen(ink, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawPath(gear);
    });
    put("about", [](QPainter &p) {
        QRadialGradient g(QPointF(6, 5), 10);
        g.setColorAt(0, accent.lighter(135));
        g.setColorAt(1, accent);
        p.setBrush(g);
        p.setPen(QPen(accentDark, 1));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        // Antialiasing is off so the white rectangles of the glyph land on whole pixels: a 2 × 2
        // dot, a 2 × 5 stem, a one-pixel step at its top left and a 4-pixel foot.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(7, 4, 2, 2);
        p.drawRect(7, 7, 2, 5);
        p.drawRect(6, 7, 1, 1);
        p.drawRect(6, 11, 4, 1);
    });
}

// ---------------------------------------------------------------- moon frames (32 x 32)

void drawMoons()
{
    // The disc spans pixels 4.5..27.5 on both axes.
    const double r = 11.5, cx = 16, cy = 16;
    // Darker seas on the lit face, in disc units.
    struct Sea { double u, v, ru, rv, depth; };
    // Each sea is an ellipse in disc units, where the disc's radius is 1. It has a centre, two
    // radii and a depth that darkens the shade at its middle.
    const Sea seas[] = {{-0.25, -0.3, 0.32, 0.25, 0.16}, {0.25, -0.1, 0.22, 0.3, 0.13},
                        {-0.05, 0.35, 0.28, 0.18, 0.11}, {0.45, 0.45, 0.12, 0.1, 0.12}};
    const QPoint stars[] = {{4, 5}, {27, 4}, {5, 25}, {28, 22}, {21, 28}, {11, 2}};
    for (int k = 0; k < 8; ++k) {
        // The eight phases are k × π/4, written to mesec0..mesec7.
        const double phase = k * M_PI / 4; // 0 new, pi full
        QImage img = canvas(32, 32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, 32);
        sky.setColorAt(0, QColor(0x14, 0x1d, 0x3a));
        sky.setColorAt(1, QColor(0x2a, 0x35, 0x62));
        p.setBrush(sky);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, 32, 32), 5, 5);
        // Glow grows with the lit part.
        const double lit = (1 - std::cos(phase)) / 2;
        // side is +1 for k = 1..3 and −1 for k = 5..7, which is the half that is lit in those
        // frames. The offset shrinks as lit grows: at k = 2 the glow moves 0.5 × 11.5 × 0.6 ≈ 3.45
        // pixels right.
        const double side = k == 0 || k == 4 ? 0 : (k < 4 ? 1 : -1);
        const QPointF glowAt(cx + side * (1 - lit) * r * 0.6, cy);
        QRadialGradient glow(glowAt, r + 5);
        glow.setColorAt(0.7, QColor(0xff, 0xf4, 0xc8, int(90 * lit)));
        glow.setColorAt(1, QColor(0xff, 0xf4, 0xc8, 0));
        p.setBrush(glow);
        p.drawEllipse(glowAt, r + 5, r + 5);
        // The painter is ended here because the stars and the disc below are written pixel by
        // pixel with setPixelColor.
        p.end();

        for (int i = 0; i < 6; ++i) {
            // tw stays in 0.35..1 and changes with both the star and the frame, so the stars
            // brighten and dim across frames. Even-numbered stars above 0.8 also get a dim
            // plus-shaped halo.
            const double tw = 0.35 + 0.65 * std::fabs(std::sin(k * M_PI / 4 + i * 1.3));
            const QColor c = mix(QColor(0x2a, 0x35, 0x62), QColor(0xff, 0xf6, 0xd8), tw);
            const QPoint s = stars[i];
            img.setPixelColor(s, c);
            if (i % 2 == 0 && tw > 0.8) {
                const QColor dim = mix(QColor(0x22, 0x2c, 0x52), c, 0.45);
                for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                    img.setPixelColor(s + d, dim);
            }
        }

        // 4 × 4 = 16 samples per pixel. Their share inside the disc becomes the coverage that
        // smooths the rim, while the colour averages only the samples that fell inside.
        const int n = 4; // samples per pixel side
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                double a = 0, rr = 0, gg = 0, bb = 0;
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx) {
                        const double u = (x + (sx + 0.5) / n - cx) / r;
                        const double v = (y + (sy + 0.5) / n - cy) / r;
                        const double d2 = u * u + v * v;
                        if (d2 > 1)
                            continue;
                        // s is the disc's half-width at height v, and the boundary between light
                        // and dark is u = s·cos(phase). At phase 0 no u exceeds s, so nothing is
                        // lit. At π every u > −s, so the whole disc is lit. At 3π/2 the other test
                        // lights u < 0, the left half.
                        const double s = std::sqrt(1 - v * v);
                        const bool isLit = phase <= M_PI ? u > s * std::cos(phase) : u < -s * std::cos(phase);
                        double shade = 1;
                        for (const Sea &sea : seas) {
                            const double e = ((u - sea.u) * (u - sea.u)) / (sea.ru * sea.ru) +
                                             ((v - sea.v) * (v - sea.v)) / (sea.rv * sea.rv);
                            // The darkening falls smoothly to zero at the sea's edge: full depth
                            // where e = 0, none where e reaches 1.
                            if (e < 1)
                                shade -= sea.depth * (1 - e * e);
                        }
                        // Limb darkening keeps the disc round.
                        shade *= 1 - 0.18 * d2;
                        QColor c = isLit ? QColor::fromRgbF(float(0.98 * shade), float(0.95 * shade), float(0.80 * shade))
                                         : QColor::fromRgbF(float(0.22 * shade), float(0.26 * shade), float(0.38 * shade));
                        rr += c.redF();
                        gg += c.greenF();
                        bb += c.blueF();
                        a += 1;
                    }
                // A pixel with no sample inside the disc keeps its sky or star colour.
                if (a == 0)
                    continue;
                const double cover = a / (n * n);
                const QColor moon = QColor::fromRgbF(float(rr / a), float(gg / a), float(bb / a));
                // Blending by coverage mixes rim pixels with the sky. A pixel fully inside the
                // disc has coverage 1 and is replaced, including any star pixel it covers.
                img.setPixelColor(x, y, mix(img.pixelColor(x, y), moon, cover));
            }
        save(img, QStringLiteral("pictures/about/mesec%1.png").arg(k));
    }
}

// ---------------------------------------------------------------- alarm editor arrows (16 x 16)

void drawScheduleArrows()
{
    // Only the arrow pointing to the top-left corner is drawn. The other three are its mirror
    // images, so all four match pixel for pixel.
    QImage nw = icon16([](QPainter &p) {
        fillArrow(p, arrow(QPointF(13.5, 13.5), QPointF(1.5, 1.5), 3.2, 8.5, 5.5),
                  QColor(0xff, 0x9a, 0x1f), QColor(0x9a, 0x4a, 0x06));
    });
    save(nw, "pictures/schedule/nw.png");
    save(nw.mirrored(true, false), "pictures/schedule/ne.png");
    save(nw.mirrored(false, true), "pictures/schedule/sw.png");
    save(nw.mirrored(true, true), "pictures/schedule/se.png");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // A wrong argument count exits with status 2, which sets it apart from the status 1 that
    // save() uses for a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures <resources folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // Each step writes its own files under g_root and reads nothing another step wrote.
    drawButtons();
    drawBackground();
    drawMailman();
    drawAppIcons();
    drawCursor();
    drawReportIcons();
    drawMoons();
    drawScheduleArrows();
    return 0;
}
