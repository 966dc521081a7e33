#include "ClassNewMail.h"

#include "NotificationRoad.h"
#include "platform/CommandLineSlot.h"

#include <QMessageBox>

namespace mailwick {

QWidget *ClassNewMail::receiveHandOver(uint32_t token)
{
    const std::optional<std::string> text = takeCommandLineFor(token);
    if (!text)
        return nullptr;
    // The same request as option 3 makes, with the text already taken out of the slot.
    Request request;
    applyHandOverText(request.fields, QString::fromStdString(*text));
    return openNotification(std::move(request));
}

int ClassNewMail::NovaPoruka(const QString &SadrzajPoruke, const QString &strOd,
                             const QString &strPredmet, const QString &strZa,
                             const QString &strDatum, const QString &DatPoruka, qint32 opcija,
                             const QString &CustomSkin)
{
    openNotificationAndWait({{SadrzajPoruke, strOd, strPredmet, strZa, strDatum, DatPoruka, CustomSkin}, opcija});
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
