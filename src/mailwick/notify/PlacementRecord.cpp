/*
 * Reads and writes the placement record's text and answers the questions placement asks of it.
 * Parsing splits on newlines, collapses blanks and keeps only lines of six integers within their
 * ranges, and formatting writes boxes back in the same order with single spaces, so boxes within
 * those ranges parse back unchanged. The filters and lookups take and return copies, so a caller
 * reads the whole record, filters it, adds its box and rewrites the whole text.
 */
#include "PlacementRecord.h"

#include <QList>

#include <algorithm>
#include <limits>

namespace mailwick {

namespace {

constexpr qint64 kMaxTwips = 100'000'000; // far beyond any screen

// Fails when toLongLong fails (an empty word, a non-digit, an overflow) or the value lies outside
// lowest to highest inclusive: a pid of "0" is below 1, so that line is dropped.
std::optional<qint64> number(const QByteArray &word, qint64 lowest, qint64 highest)
{
    bool ok = false;
    const qint64 value = word.toLongLong(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

} // namespace

std::vector<PlacedBox> parsePlacementRecord(const QByteArray &text)
{
    std::vector<PlacedBox> boxes;
    for (const QByteArray &line : text.split('\n')) {
        // simplified() trims and collapses runs of blanks and tabs, so "7  10\t20 30 40 5" still
        // gives six words; an empty line splits into one empty word and is skipped.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 6)
            continue;
        const auto pid = number(words[0], 1, 0x7FFFFFFF);
        const auto left = number(words[1], -kMaxTwips, kMaxTwips);
        const auto top = number(words[2], -kMaxTwips, kMaxTwips);
        const auto width = number(words[3], 1, kMaxTwips);
        const auto height = number(words[4], 1, kMaxTwips);
        // The cap of half the qint64 range leaves room for nextSequence's +1, so that addition
        // cannot overflow.
        const auto sequence = number(words[5], 1, std::numeric_limits<qint64>::max() / 2);
        if (!pid || !left || !top || !width || !height || !sequence)
            continue;
        // The int casts are exact because every bound (±100,000,000) fits in int.
        boxes.push_back({*pid, QRect(int(*left), int(*top), int(*width), int(*height)), *sequence});
    }
    return boxes;
}

QByteArray formatPlacementRecord(const std::vector<PlacedBox> &boxes)
{
    QByteArray text;
    for (const PlacedBox &box : boxes)
        text += QByteArray::number(box.pid) + ' ' + QByteArray::number(box.rect.x()) + ' '
                + QByteArray::number(box.rect.y()) + ' ' + QByteArray::number(box.rect.width()) + ' '
                + QByteArray::number(box.rect.height()) + ' ' + QByteArray::number(box.sequence) + '\n';
    return text;
}

std::vector<PlacedBox> liveBoxes(std::vector<PlacedBox> boxes, const std::function<bool(qint64)> &alive)
{
    std::erase_if(boxes, [&](const PlacedBox &box) { return !alive(box.pid); });
    return boxes;
}

std::optional<PlacedBox> lastPlaced(const std::vector<PlacedBox> &boxes)
{
    // max_element keeps the first of equal maxima, so with duplicate sequences the earliest such
    // line in the record wins.
    const auto last = std::max_element(boxes.begin(), boxes.end(), [](const PlacedBox &a, const PlacedBox &b) {
        return a.sequence < b.sequence;
    });
    if (last == boxes.end())
        return std::nullopt;
    return *last;
}

qint64 nextSequence(const std::vector<PlacedBox> &boxes)
{
    const std::optional<PlacedBox> last = lastPlaced(boxes);
    // An empty record starts at 1, the lowest sequence the parser accepts.
    return last ? last->sequence + 1 : 1;
}

std::vector<PlacedBox> withoutBox(std::vector<PlacedBox> boxes, qint64 pid, qint64 sequence)
{
    // Both pid and sequence must match; every line matching both goes, and any other box of the
    // same process stays.
    std::erase_if(boxes, [&](const PlacedBox &box) { return box.pid == pid && box.sequence == sequence; });
    return boxes;
}

} // namespace mailwick
