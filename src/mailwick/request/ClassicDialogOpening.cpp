/*
 * Opens the classic dialog for a request. A ready window gets the sender, subject, recipients,
 * date, screen choice and an optional Mark as Read action. It is then placed in twips by the
 * shared placement, from its current size and position and the open-window count, and shown.
 */
#include "DialogOpening.h"

#include "MarkRead.h"
#include "OpenWindowCount.h"
#include "ReadyDialogs.h"
#include "notify/DialogScreen.h"
#include "notify/NotificationPlace.h"
#include "notify/classicF.h"
#include "windows/Twips.h"

#include <QScreen>

namespace mailwick {

std::function<bool(QString *problem)> markReadFor(const Request &request)
{
    // With no origin, or a kind with no marker (an mbox among them), the result is empty, so the
    // dialog has nothing to offer.
    if (!request.origin || !canMarkRead(*request.origin))
        return {};
    return [origin = *request.origin](QString *problem) { return markRead(origin, problem); };
}

QWidget *openClassicDialog(const Request &request, const SettingsSnapshot &settings)
{
    const RequestFields &f = request.fields;
    classicF *window = takeClassicDialog();
    window->present({f.sender, f.subject, f.recipients, f.date, dialogScreen(dialogOnPointerScreen(settings)),
                     markReadFor(request)});
    // Where notifications go, beside those of every process.
    const DialogPosition position = placeNotificationBox(
        window, {QSize(pixelsToTwips(window->width()), pixelsToTwips(window->height())), window->screenTwips(),
                 QPoint(window->leftTwips(), window->topTwips()), OpenWindowCount::value()},
        readPlacementSettings(settings));
    window->placeAtTwips(position.left, position.top);
    window->show();
    return window;
}

} // namespace mailwick
