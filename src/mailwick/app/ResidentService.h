#pragma once

// The resident service, "mailwick -Schedule": the kept messages counted and their alarms
// checked every minute (the reminders fire from here), the watch of the mail folders, the
// status icon in the panel and a hidden window that takes the hand-overs of later starts. The
// report is one view of it: made when it is shown, freed when it is closed, so that the
// service holds the kept messages' names and alarms, not the report's columns. One a user.

#include "report/ReportScan.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace mailwick {

class FolderChanges;
class KeptIndex;
class AccountWatch;
class MailWatch;
class StatusIcon;
class reportF;

class ResidentService : public QObject {
    Q_OBJECT
public:
    // check: what the scan runs on each kept message with an alarm (unset: the reminders'
    // firing). The report windows of this process no longer fire alarms themselves: the
    // service fires them and shows the outcome in an open report.
    explicit ResidentService(AlarmCheck check = {}, QObject *parent = nullptr);
    ~ResidentService() override;

    // The process's service, or null.
    static ResidentService *instance();

    KeptIndex *index() const { return m_index.get(); }
    StatusIcon *statusIcon() const;
    // The watch of the mail accounts: unread counts and "Mark as Read" for their messages;
    // null before start() and after end().
    AccountWatch *accountWatch() const { return m_accounts.get(); }
    QWidget *handOverWindow() const;
    QTimer *timer() { return &m_minute; }

    // Puts up the status icon and starts the watch of the mail folders (WatchFolders).
    void start();
    // The report shown: made when there is none, from the folder as it is now.
    reportF *openReport();
    // A click on the icon: the report shows, or closes when it is shown.
    void toggleReport();
    // Quit: the icon goes, the watch stops at once (also while a notification keeps the
    // process), the report closes and the locks are let go, so the process ends once its last
    // window has closed and the next start is a first start.
    void end();
    // The watch ended before the application goes.
    void stopWatch();

    // Another counter of unread mail beside the watched Maildirs (the mail accounts): its count,
    // none while it counts nothing, and its Mark All as Read (how many it marked, and a few
    // lines of what it could not). It calls unreadChanged() when its count changes.
    struct UnreadSource {
        std::function<std::optional<int>()> count;
        std::function<int(QStringList *problems)> markAllRead;
    };
    void addUnreadSource(UnreadSource source);
    void unreadChanged();

signals:
    // The settings file changed: one watch of its folder for the whole process.
    void settingsChanged();

private:
    void minuteTick();
    void startAccounts();
    void stopAccounts();
    void watchSettings();
    void makeHandOverWindow();
    void startIcon();
    void reportMade(reportF *report);
    // Summed over the watch and the other sources; none while none counts.
    std::optional<int> unreadCount() const;
    int markAllRead(QStringList *problems);
    void showAlarmInReport(const QString &key, const FileIdentity &identity, qint16 mode, const QString &text);

    std::unique_ptr<KeptIndex> m_index;
    QTimer m_minute;
    std::unique_ptr<FolderChanges> m_settingsChanges;
    std::unique_ptr<MailWatch> m_watch;
    std::unique_ptr<AccountWatch> m_accounts;
    QPointer<StatusIcon> m_icon;
    QPointer<QWidget> m_handOver;
    std::vector<UnreadSource> m_unreadSources;
    bool m_ended = false;
};

// Takes the service's lock for this process; false when another process is the service.
bool claimResidentService();

// Makes the process's service and starts it.
ResidentService *serveResident();

// The watch ended before the application goes.
void leaveResident();

} // namespace mailwick
