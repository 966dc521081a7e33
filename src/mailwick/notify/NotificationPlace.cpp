#include "NotificationPlace.h"

#include "PlacementRecord.h"
#include "platform/PlacementRecordFile.h"

#include <QCoreApplication>
#include <QObject>
#include <QWidget>

namespace mailwick {

namespace {

bool alive(qint64 pid)
{
    return processAlive(pid_t(pid));
}

// The box's line in the record, struck when the box goes.
class PlaceLine : public QObject {
public:
    PlaceLine(QWidget *box, qint64 sequence)
        : QObject(box)
        , m_sequence(sequence)
    {
        setObjectName(QStringLiteral("placementRecordLine"));
    }
    ~PlaceLine() override { strike(); }

    void strike()
    {
        if (m_sequence == 0)
            return;
        const PlacementRecordFile record;
        if (record.held()) {
            const std::vector<PlacedBox> boxes = withoutBox(
                liveBoxes(parsePlacementRecord(QByteArray::fromStdString(record.read())), alive),
                QCoreApplication::applicationPid(), m_sequence);
            record.write(formatPlacementRecord(boxes).toStdString());
        }
        m_sequence = 0;
    }

private:
    qint64 m_sequence = 0;
};

PlaceLine *lineOf(QWidget *box)
{
    return box ? box->findChild<PlaceLine *>(QStringLiteral("placementRecordLine"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

} // namespace

DialogPosition placeNotificationBox(QWidget *box, const NotificationBoxPlace &place,
                                    PlacementSettings *settingsRead)
{
    releaseNotificationPlace(box);
    PlacementSettings settings = readPlacementSettings();
    if (settingsRead)
        *settingsRead = settings;

    // Under the record's lock from reading to writing: two processes placing at once take
    // turns, and the second sees the first's box.
    const PlacementRecordFile record;
    std::vector<PlacedBox> boxes;
    bool first = place.ownOpenCount <= 1;
    if (record.held()) {
        boxes = liveBoxes(parsePlacementRecord(QByteArray::fromStdString(record.read())), alive);
        first = boxes.empty();
        if (const std::optional<PlacedBox> last = lastPlaced(boxes)) {
            settings.dialogLeft = last->rect.x();
            settings.dialogTop = last->rect.y();
        }
    }
    const DialogPosition position =
        placeDialog(placementInput(settings, first ? 1 : 2, place.screen, place.size.width(),
                                   place.size.height(), place.current.x(), place.current.y()));
    if (record.held() && box) {
        const qint64 sequence = nextSequence(boxes);
        boxes.push_back({QCoreApplication::applicationPid(),
                         QRect(position.left, position.top, place.size.width(), place.size.height()), sequence});
        if (record.write(formatPlacementRecord(boxes).toStdString()))
            new PlaceLine(box, sequence);
    }
    return position;
}

void releaseNotificationPlace(QWidget *box)
{
    if (PlaceLine *line = lineOf(box)) {
        line->strike();
        delete line;
    }
}

} // namespace mailwick
