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
