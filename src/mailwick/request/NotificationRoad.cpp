#include "NotificationRoad.h"

#include "DialogOpening.h"
#include "KeptRequest.h"
#include "OpenWindowCount.h"
#include "QuietSummary.h"
#include "QuietTime.h"
#include "notify/transparentF.h"
#include "platform/FullScreen.h"
#include "records/FileTests.h"
#include "settings/Settings.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace mailwick {

namespace {

// Whether this request is kept without a window. A quiet time that ran out owes its summary,
// shown before the request's own window.
bool keptForQuiet(const Request &request, const Clock &clock)
{
    const QuietRequest quiet{clock().toSecsSinceEpoch(), request.kind, request.fields.messagePath,
                             request.reminderDue};
    const QuietOutcome outcome = keepIfQuiet(
        quiet, [] { return quietWhenFullScreen() && activeWindowFullScreen(); },
        // Kept as Hide keeps it; when it cannot be kept its window opens after all, so it is
        // not left unseen.
        [&] { return !keepRequest(request.fields, request.option != OptionTrayPlugin).isEmpty(); });
    if (outcome.ranOut && quietTimeBroughtSomething(*outcome.ranOut))
        showQuietSummary(outcome.ranOut->messages, outcome.ranOut->reminders);
    return outcome.kept;
}

} // namespace

Request gatherRequest(Request request)
{
    RequestFields &fields = request.fields;
    if (request.option == OptionHandOver) {
        // Hand-overs come through the socket with their text; a caller that asks for option 3
        // itself has no text to give, and gets the empty fields an empty slot gave.
        applyHandOverText(fields, QString());
    } else if (request.option == OptionMessageText || request.option == OptionMessageText2) {
        applyMessageText(fields);
    }
    // The cut command line leaves the blank that stood before the next switch; file functions
    // ignore it. Trimmed once here, so no reader, rewrite, take-over or window tag sees it.
    fields.messagePath = fileSystemPath(fields.messagePath);
    return request;
}

QWidget *openNotification(Request request, std::function<void()> onClosed, const Clock &clock,
                          std::function<void()> onHeld)
{
    request = gatherRequest(std::move(request));
    // The quiet time is read and counted under the settings' write turn, apart from the rest.
    if (keptForQuiet(request, clock)) {
        if (onHeld)
            onHeld();
        if (onClosed)
            QTimer::singleShot(0, std::move(onClosed));
        return nullptr;
    }
    // Everything the window reads of the settings, read once.
    const SettingsSnapshot settings = SettingsSnapshot::take();
    OpenWindowCount::raise();
    const RequestFields whole = request.fields;
    shortenFields(request.fields);
    QWidget *window = nullptr;
    if (chooseDialog(request.fields.messagePath, request.option) == DialogKind::Modern) {
        window = openModernDialog(std::move(request), whole, settings, clock, std::move(onHeld));
    } else {
        // A classic dialog has no file of its own to take over.
        window = openClassicDialog(request, settings);
        if (onHeld)
            onHeld();
    }
    QObject::connect(window, &QObject::destroyed, [onClosed = std::move(onClosed)] {
        OpenWindowCount::lower();
        if (onClosed)
            onClosed();
    });
    return window;
}

void openNotificationAndWait(Request request)
{
    const QPointer<QWidget> window = openNotification(std::move(request));
    if (!window)
        return;
    QEventLoop wait;
    QObject::connect(window, &QObject::destroyed, &wait, &QEventLoop::quit);
    wait.exec();
}

bool keptWhileQuiet(const Request &request, const Clock &clock)
{
    return keptForQuiet(gatherRequest(request), clock);
}

bool quietNow(const Clock &clock)
{
    return quietKeeping(readQuietTime(), clock().toSecsSinceEpoch(),
                        quietWhenFullScreen() && activeWindowFullScreen(), RequestKind::Message)
           != QuietKeeping::Show;
}

void finishNotification(QWidget *window, CloseReason reason)
{
    if (!window)
        return;
    if (auto *dialog = qobject_cast<transparentF *>(window))
        dialog->finish(reason);
    else
        window->close();
}

} // namespace mailwick
