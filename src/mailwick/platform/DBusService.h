#pragma once

// The request object offered on the session bus. Calls are answered late: each reply goes out
// when that call's own window has closed, so callers waiting at once each get their own answer.

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>

namespace mailwick {

inline constexpr char kDBusServiceName[] = "org.mailwick.Mailwick";
inline constexpr char kDBusObjectPath[] = "/ClassNewMail";
inline constexpr char kDBusInterface[] = "org.mailwick.ClassNewMail";

struct BusRequest {
    QString SadrzajPoruke;
    QString strOd;
    QString strPredmet;
    QString strZa;
    QString strDatum;
    QString DatPoruka;
    qint32 opcija = 0;
    QString CustomSkin;
};

// Callers may send fields of any size, but the window shows them cut to 40 characters: each
// is cut to a sane length as soon as the call arrives, before anything is built from it. A
// path or skin name too long to name anything on this system is left empty (it would name no
// file or folder either way), never cut into the name of another one.
inline constexpr qsizetype kMaxBusField = 1024;
inline constexpr qsizetype kMaxBusMessageText = 1024 * 1024;
inline constexpr qsizetype kMaxBusPath = 4096;
inline constexpr qsizetype kMaxBusSkinName = 255;
BusRequest boundedRequest(const QString &SadrzajPoruke, const QString &strOd,
                          const QString &strPredmet, const QString &strZa,
                          const QString &strDatum, const QString &DatPoruka, qint32 opcija,
                          const QString &CustomSkin);

class DBusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mailwick.ClassNewMail")
public:
    // Each handler opens its window and calls done once that window has gone.
    using RequestHandler = std::function<void(const BusRequest &, std::function<void()> done)>;
    using AboutHandler = std::function<void(std::function<void()> done)>;

    DBusService(RequestHandler onRequest, AboutHandler onAbout, QObject *parent = nullptr);

    // Registers the object and the well-known name; false when the bus or the name is taken.
    bool start();
    int runningCalls() const { return m_running; }

    // Gives the well-known name up, so the bus starts a new process for later calls, and
    // takes in the calls that reached this process before the bus saw the release: they are
    // running (counted by runningCalls) when this returns.
    void releaseName();

signals:
    void callFinished();

public slots:
    int NovaPoruka(const QString &SadrzajPoruke, const QString &strOd, const QString &strPredmet,
                   const QString &strZa, const QString &strDatum, const QString &DatPoruka,
                   int opcija, const QString &CustomSkin);
    void AboutMailwick();

private:
    void finishCall();

    RequestHandler m_onRequest;
    AboutHandler m_onAbout;
    int m_running = 0;
};

} // namespace mailwick
