#pragma once

#include "Request.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace mailwick {

// The request object of the bus and the first start: every call turns one request into one
// new notification window (openNotification in NotificationRoad.h, which the program's own
// ways in call directly).
class ClassNewMail {
public:
    // Opens the window and returns 1 once that window has closed. Events keep flowing while
    // it waits, so further requests open further windows inside the wait.
    int NovaPoruka(const QString &SadrzajPoruke, const QString &strOd, const QString &strPredmet,
                   const QString &strZa, const QString &strDatum, const QString &DatPoruka,
                   qint32 opcija, const QString &CustomSkin);

    // A hand-over message: opens the request whose text the slot still holds for that token,
    // without waiting; nothing when the sender took it back or another text replaced it.
    static QWidget *receiveHandOver(uint32_t token);

    // The "Hello there!" box.
    void AboutMailwick();
};

} // namespace mailwick
