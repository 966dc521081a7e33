#include "Embedding.h"

#include "platform/DBusService.h"
#include "records/Clock.h"
#include "request/NotificationRoad.h"
#include "windows/ProcessLife.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>


namespace mailwick {

namespace {

constexpr int kIdleTicks = 5;

void showAbout(std::function<void()> done)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Mailwick"),
                                QStringLiteral("Hello there!\nFor more information type '-about' "
                                               "at the Command-Prompt."),
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    holdProcess(box);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(box, &QObject::destroyed, [done = std::move(done)] { done(); });
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace

int serveEmbedding()
{
    QApplication::setQuitOnLastWindowClosed(false);
    DBusService service(
        [](const BusRequest &r, std::function<void()> done) {
            openNotification({{r.SadrzajPoruke, r.strOd, r.strPredmet, r.strZa, r.strDatum, r.DatPoruka,
                               r.CustomSkin}, r.opcija},
                             std::move(done));
        },
        &showAbout);
    if (!service.start())
        return 1;

    // Windows of the service keep it only through the idle count: a call may follow soon.
    setLastWindowGoneHandler({});
    IdleCountdown countdown(kIdleTicks);
    bool leaving = false;
    QTimer idleClock;
    QObject::connect(&idleClock, &QTimer::timeout, [&] {
        const auto busy = [&] { return service.runningCalls() > 0 || heldWindowCount() > 0; };
        if (!leaving) {
            if (!countdown.tick(busy()))
                return;
            // Calls that reached this process before the name was given up are served here;
            // later ones start a new process. None is left without an answer.
            leaving = true;
            idleClock.stop(); // no tick while the release waits for stragglers
            service.releaseName();
            idleClock.start();
        }
        if (!busy())
            QApplication::quit();
    });
    idleClock.start(idleTickMs());
    return QApplication::exec();
}

} // namespace mailwick
