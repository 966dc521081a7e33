/*
 * Draws the status icon's picture. It scales the program's image to the requested size, greys and
 * fades it during a quiet time, and puts a rounded badge with the count in pixel glyphs in the
 * lower-right corner. statusImage does the drawing, and StatusIconEngine wraps it as a QIcon
 * engine that redraws at whatever size is asked. The engine lists the sizes from statusIconSizes
 * and gives a theme name from statusIconName only when told the theme holds the pictures.
 * badgeText caps the count at "99+", and badgeLayout picks the font and scale for which that
 * widest text still fits.
 */
#include "StatusPicture.h"

#include "Resources.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace mailwick {

namespace {

// Pixel glyphs for digits and "+", one text row per pixel row: 3 by 5 for the smallest icons,
// 5 by 7 above.
struct PixelFont {
    int width;
    int height;
    std::array<const char *, 11> rows; // "0" to "9", then "+", rows one after another
};

const PixelFont kSmall{3, 5, {
    "###" "#.#" "#.#" "#.#" "###",
    ".#." "##." ".#." ".#." "###",
    "###" "..#" "###" "#.." "###",
    "###" "..#" ".##" "..#" "###",
    "#.#" "#.#" "###" "..#" "..#",
    "###" "#.." "###" "..#" "###",
    "###" "#.." "###" "#.#" "###",
    "###" "..#" ".#." ".#." ".#.",
    "###" "#.#" "###" "#.#" "###",
    "###" "#.#" "###" "..#" "###",
    "..." ".#." "###" ".#." "...",
}};

const PixelFont kLarge{5, 7, {
    ".###." "#...#" "#..##" "#.#.#" "##..#" "#...#" ".###.",
    "..#.." ".##.." "..#.." "..#.." "..#.." "..#.." ".###.",
    ".###." "#...#" "....#" "..##." ".#..." "#...." "#####",
    "#####" "...#." "..#.." "...#." "....#" "#...#" ".###.",
    "...#." "..##." ".#.#." "#..#." "#####" "...#." "...#.",
    "#####" "#...." "####." "....#" "....#" "#...#" ".###.",
    "..##." ".#..." "#...." "####." "#...#" "#...#" ".###.",
    "#####" "....#" "...#." "..#.." ".#..." ".#..." ".#...",
    ".###." "#...#" "#...#" ".###." "#...#" "#...#" ".###.",
    ".###." "#...#" "#...#" ".####" "....#" "...#." ".##..",
    "....." "..#.." "..#.." "#####" "..#.." "..#.." ".....",
}};

struct BadgeLayout {
    const PixelFont *font = nullptr;
    int scale = 0; // device pixels per glyph pixel
    int width = 0;
    int height = 0;
    int padding = 0; // from the badge's left edge to the first glyph
};

// Worked example, kSmall at scale 2 with 2 characters: the text is 2·3·2 + 1·2 = 14 wide and the
// badge 5·2 + 4 = 14 high. The padding is max(2, 14/4 = 3) = 3, the width max(14, 14 + 6) = 20,
// and the padding is recentred to (20 − 14)/2 = 3.
BadgeLayout layoutFor(const PixelFont &font, int scale, int characters)
{
    BadgeLayout layout{&font, scale};
    const int textWidth = characters * font.width * scale + (characters - 1) * scale;
    layout.height = font.height * scale + 2 * scale;
    // The round ends take room of their own.
    layout.padding = std::max(scale, layout.height / 4);
    // The width is never less than the height, so a single digit gives a circle. At scale 2 the
    // text is 6 wide, the width max(14, 12) = 14 and the padding (14 − 6)/2 = 4.
    layout.width = std::max(layout.height, textWidth + 2 * layout.padding);
    layout.padding = (layout.width - textWidth) / 2;
    return layout;
}

// The largest glyphs whose widest badge ("99+") fits the icon's width and half its height;
// the finer font where both are as tall.
BadgeLayout badgeLayout(int pixels, int characters)
{
    // The smallest small-font layout is the starting value and stays the result when no scale of
    // either font fits.
    BadgeLayout best = layoutFor(kSmall, 1, characters);
    for (const PixelFont *font : {&kSmall, &kLarge}) {
        for (int scale = 1; scale <= 16; ++scale) {
            const BadgeLayout widest = layoutFor(*font, scale, 3);
            // Sizes only grow with the scale, so the first scale that does not fit ends the search
            // for that font. For 32 pixels, kSmall fits at scale 2 (28 × 14) but not at 3, and
            // kLarge fits only at scale 1, which is 7 high against 10, so kSmall at scale 2 is
            // chosen.
            if (widest.width > pixels || widest.height > pixels / 2 + 1)
                break;
            if (font->height * scale >= best.font->height * best.scale)
                best = layoutFor(*font, scale, characters);
        }
    }
    return best;
}

int glyphIndex(QChar c)
{
    // digitValue gives -1 for anything but a digit, and drawBadge skips such characters.
    return c == QLatin1Char('+') ? 10 : c.digitValue();
}

QImage programIcon(int pixels)
{
    // The 48-pixel drawing for small sizes: its lines were drawn for a small picture.
    static QHash<int, QImage> cache;
    // Images are cached per size; once more than 32 sizes are held, the whole cache is emptied
    // before the new one is added.
    if (const auto found = cache.constFind(pixels); found != cache.cend())
        return *found;
    initMailwickResources();
    const QImage source(pixels <= 48 ? QStringLiteral(":/pictures/app/mailwick-48.png")
                                     : QStringLiteral(":/pictures/app/mailwick.png"));
    // KeepAspectRatio can leave a non-square source smaller than pixels in one direction;
    // statusImage centres it.
    QImage scaled = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (cache.size() > 32)
        cache.clear();
    cache.insert(pixels, scaled);
    return scaled;
}

// Grey and faded: the candle is out while the program keeps quiet.
QImage quietened(const QImage &picture)
{
    // The pixels are made non-premultiplied first, so qGray sees the true colour rather than one
    // already darkened by the alpha.
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int level = qGray(line[x]);
            // The alpha is kept at 11/20, about 55%; for example, a fully opaque 255 becomes 140.
            line[x] = qRgba(level, level, level, qAlpha(line[x]) * 11 / 20);
        }
    }
    return grey.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void drawBadge(QPainter &painter, const QString &text, bool quiet, int pixels)
{
    const BadgeLayout layout = badgeLayout(pixels, int(text.size()));
    // The badge is anchored to the image's bottom-right corner.
    const QRect badge(pixels - layout.width, pixels - layout.height, layout.width, layout.height);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A light rim parts the badge from the envelope where there is room for one.
    if (layout.scale >= 2) {
        // The rim reaches one pixel up and left only, because the badge's right and bottom edges
        // are the image's edges.
        const QRectF rim = QRectF(badge).adjusted(-1, -1, 0, 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.drawRoundedRect(rim, rim.height() / 2, rim.height() / 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(quiet ? QColor(0x5b, 0x65, 0x6e) : QColor(0xc6, 0x28, 0x28));
    // A corner radius of half the height makes the ends fully round.
    painter.drawRoundedRect(QRectF(badge), badge.height() / 2.0, badge.height() / 2.0);

    // The glyphs sit on whole pixels, with no smoothing: that is what keeps them sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const PixelFont &font = *layout.font;
    const int k = layout.scale;
    int x = badge.left() + layout.padding;
    // The glyphs start one glyph pixel below the badge's top, which is half of the 2·scale extra
    // height that layoutFor adds.
    const int y = badge.top() + k;
    for (const QChar c : text) {
        const int index = glyphIndex(c);
        if (index < 0)
            continue;
        const char *rows = font.rows[size_t(index)];
        for (int row = 0; row < font.height; ++row)
            for (int column = 0; column < font.width; ++column)
                if (rows[row * font.width + column] == '#')
                    painter.fillRect(x + column * k, y + row * k, k, k, Qt::white);
        // The step is the glyph's width plus one glyph pixel, which matches the (characters −
        // 1)·scale gaps that layoutFor counted.
        x += (font.width + 1) * k;
    }
}

class StatusIconEngine : public QIconEngine {
public:
    StatusIconEngine(int count, bool quiet, bool named) : m_count(count), m_quiet(quiet), m_named(named) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // The image is drawn at device resolution. For example, a 22 × 22 rect at ratio 2 gets a
        // 44-pixel image, marked with ratio 2 so that it covers 22 logical pixels, centred in the
        // rect's shorter side.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        QImage image = statusImage(m_count, m_quiet, qRound(side * ratio));
        image.setDevicePixelRatio(ratio);
        const QPoint corner(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->drawImage(corner, image);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // Mode and state are ignored, so every mode gets the same picture, drawn at the shorter side
    // times the scale.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        QPixmap pixmap = QPixmap::fromImage(
            statusImage(m_count, m_quiet, qRound(std::min(size.width(), size.height()) * scale)));
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    // Always square: the shorter side of the request in both directions.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // What a panel is sent over the bus.
        QList<QSize> sizes;
        for (const int side : statusIconSizes())
            sizes.append(QSize(side, side));
        return sizes;
    }

    // The panel's IconName: a panel that finds it in the icon theme takes the size drawn for
    // it instead of resampling a pixmap.
    QString iconName() override { return m_named ? statusIconName(m_count, m_quiet) : QString(); }

    QIconEngine *clone() const override { return new StatusIconEngine(m_count, m_quiet, m_named); }
    QString key() const override { return QStringLiteral("mailwick-status"); }

private:
    int m_count;
    bool m_quiet;
    bool m_named;
};

} // namespace

QString badgeText(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QImage statusImage(int count, bool quiet, int pixels)
{
    // Requests outside 1 to 1024 pixels are clamped; for example, 0 becomes 1.
    pixels = std::clamp(pixels, 1, 1024);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QImage base = quiet ? quietened(programIcon(pixels)) : programIcon(pixels);
    painter.drawImage(QPoint((pixels - base.width()) / 2, (pixels - base.height()) / 2), base);
    const QString text = badgeText(count);
    if (!text.isEmpty())
        drawBadge(painter, text, quiet, pixels);
    painter.end();
    return image;
}

QList<int> statusIconSizes()
{
    return {16, 22, 24, 32, 48, 64};
}

QString statusIconName(int count, bool quiet)
{
    QString name = QStringLiteral("mailwick-status");
    if (const QString text = badgeText(count); !text.isEmpty())
        name += QLatin1Char('-') + QString(text).replace(QLatin1Char('+'), QLatin1String("plus"));
    if (quiet)
        name += QLatin1String("-quiet");
    return name;
}

QIcon statusIcon(int count, bool quiet, bool named)
{
    // QIcon takes ownership of the engine; each call makes a new icon for one count, quiet state
    // and naming.
    return QIcon(new StatusIconEngine(count, quiet, named));
}

} // namespace mailwick
