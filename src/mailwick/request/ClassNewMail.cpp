/*
 * Turns outside requests into notification windows. Hand-over text fills a fresh request that
 * opens without waiting. The positional call builds a request and blocks in a nested loop until
 * its window closes. The last call shows a fixed always-on-top box.
 */
#include "ClassNewMail.h"

#include "NotificationRoad.h"

#include <QMessageBox>

namespace mailwick {

QWidget *ClassNewMail::receiveHandOver(const QString &text, std::function<void()> held)
{
    Request request;
    applyHandOverText(request.fields, text);
    return openNotification(std::move(request), {}, systemClock(), std::move(held));
}

int ClassNewMail::NovaPoruka(const QString &SadrzajPoruke, const QString &strOd,
                             const QString &strPredmet, const QString &strZa,
                             const QString &strDatum, const QString &DatPoruka, qint32 opcija,
                             const QString &CustomSkin)
{
    // The strings go into the request's fields by position, with opcija as its option.
    openNotificationAndWait({{SadrzajPoruke, strOd, strPredmet, strZa, strDatum, DatPoruka, CustomSkin}, opcija});
    // The 1 comes back whatever happened to the request, kept while quiet or shown.
    return 1;
}

void ClassNewMail::AboutMailwick()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mailwick"),
                    QStringLiteral("Hello there!\nFor more information type '-about' at the "
                                   "Command-Prompt."),
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

} // namespace mailwick
