#pragma once

#include "Request.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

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

    // A later start's argument text handed over: opens its request without waiting; null when
    // a quiet time kept it. held runs once the request is safe with this process.
    static QWidget *receiveHandOver(const QString &text, std::function<void()> held = {});

    // The "Hello there!" box.
    void AboutMailwick();
};

} // namespace mailwick
