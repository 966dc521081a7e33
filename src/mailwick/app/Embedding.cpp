#include "Embedding.h"

#include "ClassNewMail.h"
#include "platform/DBusService.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace mailwick {

namespace {

constexpr int kIdleSeconds = 5;

bool anyWindowOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget *w) { return w->isVisible(); });
}

void showAbout(std::function<void()> done)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Mailwick"),
                                QStringLiteral("Hello there!\nFor more information type '-about' "
                                               "at the Command-Prompt."),
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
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
            ClassNewMail::open(r.SadrzajPoruke, r.strOd, r.strPredmet, r.strZa, r.strDatum,
                               r.DatPoruka, r.opcija, r.CustomSkin, std::move(done));
        },
        &showAbout);
    if (!service.start())
        return 1;

    IdleCountdown countdown(kIdleSeconds);
    QTimer idleClock;
    QObject::connect(&idleClock, &QTimer::timeout, [&] {
        if (countdown.tick(service.runningCalls() > 0 || anyWindowOpen()))
            QApplication::quit();
    });
    idleClock.start(1000);
    return QApplication::exec();
}

} // namespace mailwick
