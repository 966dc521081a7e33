#pragma once

// The resident service's status icon: the program's icon in the panel with the count of kept
// messages, a tool tip with the newest one, a quiet look during a quiet time, the report on a
// click and the service's commands in its menu. The service tells it when the kept messages
// or the settings file (where the quiet time and the icon's own switch live) change, and once
// a minute.
//
// The icon is made only once a panel can show it (PanelHosts): Qt chooses between a
// StatusNotifierItem and an XEmbed tray icon when the first icon is made, once for the
// process, so an icon made with no panel there would never reach a panel that comes later.
// Once made, it follows its panel as it restarts. Its picture carries a name from the icon
// theme once StatusThemeIcons has written the pictures there.

#include "StatusText.h"
#include "records/Clock.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace mailwick {

class PanelHosts;
class StatusThemeIcons;
class scrollF;

// What the icon shows of the kept messages and the unread mail, and what its click, its Mark
// All as Read and its Quit do.
struct StatusSource {
    std::function<int()> count;
    // The unread mail of every source that counts it; none while nothing does.
    std::function<std::optional<int>()> unread;
    // Every unread message marked read; how many were, and why some could not be (a few lines).
    std::function<int(QStringList *problems)> markAllRead;
    // The newest kept message's sender and subject, as shown.
    std::function<std::pair<QString, QString>()> newest;
    // The report shows, or hides when it is shown.
    std::function<void()> toggleReport;
    std::function<void()> quit; // ends the service
};

class StatusIcon : public QObject {
    Q_OBJECT
public:
    explicit StatusIcon(StatusSource source, Clock clock = systemClock());
    ~StatusIcon() override;

    const PanelState &state() const { return m_state; }
    // Null while no panel can show it or the options turn it off.
    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }
    QMenu *menu() const { return m_menu.get(); }

    // A click: the report shows, or hides when it is shown.
    void toggleReport();
    // Reads the list and the settings again now.
    void refresh();
    // The kept messages or the unread count changed: read once a burst of changes is over.
    void listChanged();
    // The settings file changed.
    void settingsChanged();
    // The minute's tick: a quiet time may have run out.
    void minuteTick();

private:
    void buildMenu();
    void readList();
    void readSettings();
    void show();
    void placeIcon();
    void startQuiet(std::optional<qint64> minutes);
    void showHistory();
    void markAllRead();

    StatusSource m_source;
    Clock m_clock;
    PanelState m_state;
    bool m_enabled = true;
    std::unique_ptr<PanelHosts> m_hosts;
    std::unique_ptr<StatusThemeIcons> m_themeIcons;
    bool m_named = false; // the theme holds the pictures
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QAction *m_quietOrResume = nullptr;
    QAction *m_markAllRead = nullptr;
    QPointer<scrollF> m_history;
    QTimer m_listRead;     // the list changed: read it once the burst is over
    QTimer m_settingsRead; // the settings file changed
    QTimer m_quietEnd;     // the quiet time runs out
    QTimer m_settle;       // a panel came or went: look once it has settled
    QTimer m_panelWait;    // the first answer about panels has settled: one is there, or none
    bool m_toldNoPanel = false;
};

} // namespace mailwick
