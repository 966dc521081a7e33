#include "ResidentService.h"

#include "panel/StatusIcon.h"
#include "platform/FileLock.h"
#include "platform/PreviousInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/ServiceLock.h"
#include "records/Folders.h"
#include "report/reportF.h"
#include "watch/MailWatch.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <memory>

namespace mailwick {

namespace {

std::unique_ptr<FileLock> &serviceLock()
{
    static std::unique_ptr<FileLock> lock;
    return lock;
}

// A start waits this long for the lock: the options hold it for a moment to ask whether a
// service runs.
constexpr int kServiceLockWaitMs = 1000;

std::unique_ptr<MailWatch> &theWatch()
{
    static std::unique_ptr<MailWatch> watch;
    return watch;
}

QPointer<StatusIcon> &theIcon()
{
    static QPointer<StatusIcon> icon;
    return icon;
}

void endService()
{
    // At once, also while a notification keeps the process: its lock goes with it, so the
    // next service takes the watch up.
    theWatch().reset();
    if (StatusIcon *icon = theIcon())
        icon->deleteLater();
    if (reportF *report = reportF::instance()) {
        report->releaseFromReminders();
        report->close();
    }
    serviceLock().reset();
}

} // namespace

bool claimResidentService()
{
    if (!serviceLock()) {
        auto lock = std::make_unique<FileLock>(serviceLockPath(), kServiceLockWaitMs);
        if (!lock->held())
            return !lock->timedOut(); // a lock that cannot be made stops no one
        serviceLock() = std::move(lock);
    }
    return true;
}

void serveResident(reportF *report)
{
    // Watched from the start: the first message's arrival counts at once.
    QDir().mkpath(messagesFolder());
    report->keepForReminders();
    theIcon() = new StatusIcon(report, endService);
    theIcon()->setParent(qApp);
    // A logout or a plain kill ends the service as Quit does, once the look in hand is done.
    // exit(), not quit(), which would close the open dialogs and delete their copies: they
    // stay kept for the report.
    onTerminationSignal([] {
        endService();
        QCoreApplication::exit(0);
    });
    // The mail folders of the WatchFolders setting.
    theWatch() = startMailWatch();
}

void leaveResident()
{
    theWatch().reset();
}

} // namespace mailwick
