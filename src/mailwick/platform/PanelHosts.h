#pragma once

// Whether a panel could show a status icon now, and word when that changes: a
// StatusNotifierWatcher with a host on the session bus (KDE, GNOME with the AppIndicator
// extension, xfce4 and LXQt panels, waybar), or an XEmbed system tray, the owner of the
// display's _NET_SYSTEM_TRAY_S<screen> selection (trayer, stalonetray, older panels).
// Watched without polling: bus signals, and the tray manager's MANAGER message on the root.

#include <QObject>

#include <memory>

namespace mailwick {

class PanelHosts : public QObject {
    Q_OBJECT
public:
    // Known at once for the tray; the bus answers later, with changed() when a host is there.
    explicit PanelHosts(QObject *parent = nullptr);
    ~PanelHosts() override;

    bool statusNotifierHost() const { return m_statusNotifierHost; }
    bool xembedTray() const;
    bool any() const { return statusNotifierHost() || xembedTray(); }

    // The bus answered whether a host is there (or there is no bus): what any() says now
    // holds until changed().
    bool answered() const { return m_answered; }

signals:
    void changed();
    // Once, when answered() turns true.
    void settled();

private slots:
    void askWatcher();
    void hostRegistered();
    void hostUnregistered();

private:
    void setStatusNotifierHost(bool there);

    void setAnswered();

    bool m_statusNotifierHost = false;
    bool m_answered = false;
    struct Tray;
    std::unique_ptr<Tray> m_tray;
};

} // namespace mailwick
