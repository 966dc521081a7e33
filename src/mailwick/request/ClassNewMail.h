#pragma once

#include "Request.h"
#include "records/Clock.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace mailwick {

// The request object: every call turns one request into one new notification window.
class ClassNewMail {
public:
    // Opens the window and returns 1 once that window has closed. Events keep flowing while
    // it waits, so further requests open further windows inside the wait.
    int NovaPoruka(const QString &SadrzajPoruke, const QString &strOd, const QString &strPredmet,
                   const QString &strZa, const QString &strDatum, const QString &DatPoruka,
                   qint32 opcija, const QString &CustomSkin);

    // The same request without waiting: onClosed runs when the window has gone.
    // Used where the caller must not block (requests from other programs). A reminder kept
    // while quiet is counted for the summary, once for the minute it came due (reminderDue,
    // seconds since 1970), however many processes fire it. The clock says whether a quiet
    // time holds the request, and the dialog's arrival time.
    static QWidget *open(const QString &SadrzajPoruke, const QString &strOd,
                         const QString &strPredmet, const QString &strZa,
                         const QString &strDatum, const QString &DatPoruka, qint32 opcija,
                         const QString &CustomSkin, std::function<void()> onClosed = {},
                         RequestKind kind = RequestKind::Message, qint64 reminderDue = 0,
                         const Clock &clock = systemClock());

    // The message file kept and counted as a quiet time keeps a request, when one holds now;
    // false, with nothing done, when none does (the caller then decides on a window itself).
    static bool keptWhileQuiet(const QString &DatPoruka, const Clock &clock = systemClock());

    // A hand-over message: opens the request whose text the slot still holds for that token,
    // without waiting; nothing when the sender took it back or another text replaced it.
    static QWidget *receiveHandOver(uint32_t token);

    // The "Hello there!" box.
    void AboutMailwick();

    // Steps before any window: hand-over text, message text, the message file path without
    // the trailing blanks of its last part, shortening.
    static RequestFields prepare(RequestFields fields, qint32 opcija);
    // The same steps without the shortening: what a message kept without a window keeps.
    static RequestFields gather(RequestFields fields, qint32 opcija);
};

} // namespace mailwick
