#include "NotificationPlace.h"

#include "DialogScreen.h"
#include "PlacementRecord.h"
#include "platform/PlacementRecordFile.h"
#include "windows/Twips.h"

#include <QApplication>
#include <QObject>
#include <QScreen>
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
    const PlacementSettings settings = readPlacementSettings();
    if (settingsRead)
        *settingsRead = settings;
    return placeNotificationBox(box, place, settings);
}

DialogPosition placeNotificationBox(QWidget *box, const NotificationBoxPlace &place,
                                    PlacementSettings settings)
{
    releaseNotificationPlace(box);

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
            // Spreading away from a corner steps by the new box's own size, which is the last
            // box's only when both are alike: a taller or wider last box (a summary after a
            // dialog) would be covered. The step starts from the last box's far edge instead.
            const bool upper = settings.initialPosition == 1 || settings.initialPosition == 5;
            const bool left = settings.initialPosition == 1 || settings.initialPosition == 2;
            if (settings.subsequentPositions == 2 && upper)
                settings.dialogTop += last->rect.height() - place.size.height();
            else if (settings.subsequentPositions == 1 && left)
                settings.dialogLeft += last->rect.width() - place.size.width();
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

void placeSummaryBox(QWidget *box)
{
    const QScreen *screen = dialogScreen();
    if (!box || !screen)
        return;
    int ownOpen = 1;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != box && window->isVisible() && lineOf(window))
            ++ownOpen;
    // The frame a window manager adds is part of what must not cover another box.
    const QRect frame = box->frameGeometry();
    const DialogPosition position = placeNotificationBox(
        box, {QSize(pixelsToTwips(frame.width()), pixelsToTwips(frame.height())),
              pixelsRectToTwips(screen->availableGeometry()), QPoint(pixelsToTwips(frame.x()), pixelsToTwips(frame.y())),
              ownOpen});
    box->move(twipsToPixels(position.left), twipsToPixels(position.top));
}

void releaseNotificationPlace(QWidget *box)
{
    if (PlaceLine *line = lineOf(box)) {
        line->strike();
        delete line;
    }
}

} // namespace mailwick
