#pragma once

// Where a notification or a summary box goes on the screen, among the boxes that every
// process of the program shows on this display: the placement settings give the corner and
// the rule, the display's placement record gives the boxes open now and the one placed last.

#include "Placement.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace mailwick {

struct NotificationBoxPlace {
    QSize size;            // the box's, in twips
    QRect screen;          // the work area it goes to, in twips
    QPoint current;        // where it stands, kept where a rule changes nothing
    // This process's open notifications, this one included: what decides "first" when the
    // record cannot be reached.
    int ownOpenCount = 1;
};

// Places a box of that size where notifications go and notes it in the record, from which it
// is struck when the box is destroyed (or placed again). Returns the place in twips; the
// caller moves the window there. The settings are read once and handed back.
DialogPosition placeNotificationBox(QWidget *box, const NotificationBoxPlace &place,
                                    PlacementSettings *settingsRead = nullptr);
// The same with the settings already read.
DialogPosition placeNotificationBox(QWidget *box, const NotificationBoxPlace &place,
                                    PlacementSettings settings);

// Places a shown summary box (a quiet time's end, a flood, a folder's warning) as above, on
// the dialogs' screen, by its outer frame, and moves it there.
void placeSummaryBox(QWidget *box);

// Strikes the box's line from the record now, as it closes.
void releaseNotificationPlace(QWidget *box);

} // namespace mailwick
