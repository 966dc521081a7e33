#pragma once

// The lines of the display's placement record: one for each notification or summary box that
// a process of the program shows, so that spreading and cascading see the boxes of every
// process. A line is "pid left top width height sequence" in twips, the sequence growing with
// each box placed. Plain functions; the file and its lock are platform/PlacementRecordFile.h.

#include <QByteArray>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

namespace mailwick {

struct PlacedBox {
    qint64 pid = 0;
    QRect rect; // twips
    qint64 sequence = 0;
    bool operator==(const PlacedBox &) const = default;
};

// The well-formed lines, in the record's order; any other line is left out.
std::vector<PlacedBox> parsePlacementRecord(const QByteArray &text);
QByteArray formatPlacementRecord(const std::vector<PlacedBox> &boxes);

// The boxes whose process still lives.
std::vector<PlacedBox> liveBoxes(std::vector<PlacedBox> boxes, const std::function<bool(qint64)> &alive);

// The box placed last (the highest sequence), none in an empty record.
std::optional<PlacedBox> lastPlaced(const std::vector<PlacedBox> &boxes);
// The sequence a new box takes.
qint64 nextSequence(const std::vector<PlacedBox> &boxes);

// Without the box of that process and sequence.
std::vector<PlacedBox> withoutBox(std::vector<PlacedBox> boxes, qint64 pid, qint64 sequence);

} // namespace mailwick
