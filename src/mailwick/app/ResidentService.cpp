#include "ResidentService.h"

#include "AlarmWiring.h"
#include "panel/StatusIcon.h"
#include "platform/FileLock.h"
#include "platform/FolderChanges.h"
#include "platform/ServiceLock.h"
#include "platform/TerminationSignals.h"
#include "platform/WindowHook.h"
#include "reminders/scheduleF.h"
#include "records/Clock.h"
#include "records/Folders.h"
#include "report/KeptIndex.h"
#include "report/ReportModel.h"
#include "report/reportF.h"
#include "request/MarkRead.h"
#include "request/WholeMessage.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "watch/AccountWatch.h"
#include "watch/MailWatch.h"
#include "windows/ProcessLife.h"
#include "windows/WindowOpeners.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <malloc.h>

#include <algorithm>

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

QPointer<ResidentService> &theService()
{
    static QPointer<ResidentService> service;
    return service;
}

// What a first fill or a closed report let go of goes back to the system, so that an idle
// service holds what it keeps, not what it once read.
void giveBackMemory()
{
    malloc_trim(0);
}

} // namespace

ResidentService::ResidentService(AlarmCheck check, QObject *parent)
    : QObject(parent), m_index(std::make_unique<KeptIndex>(messagesFolder(), messageFileExtension()))
{
    theService() = this;
    m_index->setAlarmCheck(check ? std::move(check) : alarmCheckFor(std::make_shared<AlarmFiring>()));
    // One firing for the process: a report shown here shows what the service fired.
    setDefaultAlarmCheck({});
    connect(m_index.get(), &KeptIndex::alarmUpdated, this, &ResidentService::showAlarmInReport);
    connect(m_index.get(), &KeptIndex::readingFinished, this, [] { giveBackMemory(); });
    scheduleF::setAlarmWrittenHandler([self = QPointer<ResidentService>(this)](const QString &path) {
        // The new alarm counts at once: it fires now when it is due now.
        if (self && self->m_index)
            self->m_index->refresh({path});
        if (reportF *report = reportF::instance())
            report->scanner()->refresh({path});
    });

    m_minute.setObjectName(QStringLiteral("Timer"));
    // The minute's scan, a second early so that no minute is skipped (a test build may
    // shorten it).
    m_minute.setInterval(reportScanMs());
    connect(&m_minute, &QTimer::timeout, this, &ResidentService::minuteTick);
    watchSettings();
    makeHandOverWindow();
    windowOpeners().report = [self = QPointer<ResidentService>(this)] {
        if (self)
            self->openReport();
        else
            reportF::open(true);
    };
}

ResidentService::~ResidentService()
{
    if (theService() == this)
        theService() = nullptr;
    if (m_handOver)
        delete m_handOver;
}

ResidentService *ResidentService::instance()
{
    return theService();
}

StatusIcon *ResidentService::statusIcon() const
{
    return m_icon;
}

QWidget *ResidentService::handOverWindow() const
{
    return m_handOver;
}

void ResidentService::watchSettings()
{
    // The settings file is replaced whole on every write; its folder tells.
    const QFileInfo settings(settingsFilePath());
    QDir().mkpath(settings.absolutePath());
    m_settingsChanges = std::make_unique<FolderChanges>(settings.absolutePath());
    m_settingsChanges->setChangeHandler([this, name = QFile::encodeName(settings.fileName())] {
        const std::optional<QSet<QByteArray>> changed = m_settingsChanges->take();
        if (!changed || changed->contains(name))
            emit settingsChanged();
    });
}

void ResidentService::makeHandOverWindow()
{
    // Never shown: while it is hooked the service takes the hand-overs of later starts (from
    // a first start that listened before it, too), so that their notifications open in this
    // process. It keeps the process alive.
    m_handOver = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_handOver->setObjectName(QStringLiteral("handOverWindow"));
    m_handOver->setWindowTitle(QStringLiteral("Bulletin Board"));
    claimHandOvers();
    installHook(m_handOver);
    holdProcess(m_handOver);
}

void ResidentService::start()
{
    // Watched from the start: the first message's arrival counts at once.
    QDir().mkpath(messagesFolder());
    m_index->scan();
    m_minute.start();
    startIcon();
    // A logout or a plain kill ends the service as Quit does, once the look in hand is done.
    // exit(), not quit(), which would close the open dialogs and delete their copies: they
    // stay kept for the report.
    onTerminationSignal([] {
        if (ResidentService *service = instance())
            service->end();
        QCoreApplication::exit(0);
    });
    // The mail folders of the WatchFolders setting.
    m_watch = startMailWatch();
    if (m_watch) {
        connect(this, &ResidentService::settingsChanged, m_watch.get(), [watch = m_watch.get()] { watch->settingsChanged(); });
        connect(m_watch.get(), &MailWatch::unreadChanged, this, &ResidentService::unreadChanged);
    }
    startAccounts();
    unreadChanged();
}

void ResidentService::startAccounts()
{
    // The folders of the mail accounts: their unread mail counts beside the watched Maildirs',
    // and Mark as Read sets the flag on the server.
    m_accounts = std::make_unique<AccountWatch>();
    AccountWatch *accounts = m_accounts.get();
    connect(this, &ResidentService::settingsChanged, accounts, [accounts] { accounts->settingsChanged(); });
    connect(accounts, &AccountWatch::unreadChanged, this, [this] { unreadChanged(); });
    setMarkRead(MailOrigin::Kind::Imap, [this](const MailOrigin &origin, QString *problem) {
        const bool marked = m_accounts && m_accounts->markRead(origin);
        if (!marked && problem)
            *problem = QStringLiteral("the account is not connected, or its folder changed since");
        return marked;
    });
    // The subject link of an account's message opens the whole message, fetched without \Seen.
    setWholeMessageFetch(MailOrigin::Kind::Imap, [this](const MailOrigin &origin, AccountWatch::FetchDone done) {
        if (m_accounts)
            m_accounts->fetchMessage(origin, std::move(done));
        else
            done({}, QStringLiteral("the account is not watched"));
    });
    addUnreadSource({[this]() -> std::optional<int> {
                         if (!m_accounts || m_accounts->accountIds().isEmpty())
                             return std::nullopt;
                         return std::max(0, m_accounts->unreadTotal());
                     },
                     [this](QStringList *problems) { return m_accounts ? m_accounts->markAllRead(problems) : 0; }});
    accounts->start();
}

void ResidentService::stopAccounts()
{
    setMarkRead(MailOrigin::Kind::Imap, {});
    setWholeMessageFetch(MailOrigin::Kind::Imap, {});
    m_accounts.reset();
}

void ResidentService::addUnreadSource(UnreadSource source)
{
    m_unreadSources.push_back(std::move(source));
    unreadChanged();
}

void ResidentService::unreadChanged()
{
    if (m_icon)
        m_icon->listChanged();
}

std::optional<int> ResidentService::unreadCount() const
{
    std::optional<int> total = m_watch ? m_watch->unreadCount() : std::nullopt;
    for (const UnreadSource &source : m_unreadSources) {
        if (const std::optional<int> count = source.count ? source.count() : std::nullopt)
            total = total.value_or(0) + *count;
    }
    return total;
}

int ResidentService::markAllRead(QStringList *problems)
{
    int marked = m_watch ? m_watch->markAllRead(problems) : 0;
    for (const UnreadSource &source : m_unreadSources) {
        if (source.markAllRead)
            marked += source.markAllRead(problems);
    }
    return marked;
}

void ResidentService::startIcon()
{
    StatusSource source;
    source.count = [this] { return m_index ? m_index->count() : 0; };
    source.newest = [this] {
        const KeptIndex::Newest newest = m_index ? m_index->newest() : KeptIndex::Newest();
        return std::make_pair(newest.sender, newest.subject);
    };
    source.unread = [this] { return unreadCount(); };
    source.markAllRead = [this](QStringList *problems) { return markAllRead(problems); };
    source.toggleReport = [this] { toggleReport(); };
    source.quit = [this] { end(); };
    m_icon = new StatusIcon(std::move(source));
    m_icon->setParent(this);
    connect(m_index.get(), &KeptIndex::changed, m_icon, &StatusIcon::listChanged);
    connect(this, &ResidentService::settingsChanged, m_icon, &StatusIcon::settingsChanged);
}

void ResidentService::minuteTick()
{
    if (m_index)
        m_index->scan();
    if (m_watch)
        m_watch->minuteTick();
    // The minute also looks at the clock: a quiet time may have run out.
    if (m_icon)
        m_icon->minuteTick();
}

reportF *ResidentService::openReport()
{
    const bool made = !reportF::instance();
    reportF *report = reportF::open(true);
    if (made)
        reportMade(report);
    return report;
}

void ResidentService::reportMade(reportF *report)
{
    // The shown list follows the folder as it changes, as the count does.
    report->scanner()->followChanges();
    connect(report, &QObject::destroyed, this, [] {
        // Closed: the service is back to its counts.
        QTimer::singleShot(0, [] { giveBackMemory(); });
    });
}

void ResidentService::toggleReport()
{
    reportF *report = reportF::instance();
    if (report && report->isVisible() && !report->isMinimized() && report->reportState() != ReportWindowState::Minimized) {
        report->close();
        return;
    }
    report = openReport();
    if (report->reportState() == ReportWindowState::Minimized)
        report->restoreWindow();
}

void ResidentService::showAlarmInReport(const QString &key, const FileIdentity &identity, qint16 mode,
                                        const QString &text)
{
    // A row read again meanwhile keeps what its file says.
    const reportF *report = reportF::instance();
    ReportModel *model = report ? report->model() : nullptr;
    const ReportRow *row = model ? model->findKey(key) : nullptr;
    if (!row || !(row->identity == identity))
        return;
    model->setAlarmMode(key, mode);
    model->setAlarmText(key, text);
}

void ResidentService::stopWatch()
{
    m_watch.reset();
    stopAccounts();
}

void ResidentService::end()
{
    if (m_ended)
        return;
    m_ended = true;
    // At once, also while a notification keeps the process: its lock goes with it, so the
    // next service takes the watch up.
    m_watch.reset();
    stopAccounts();
    m_minute.stop();
    m_index.reset();
    if (m_icon)
        m_icon->deleteLater();
    windowOpeners().report = [] { reportF::open(true); };
    if (reportF *report = reportF::instance())
        report->close();
    if (m_handOver) {
        removeHook(m_handOver);
        m_handOver->deleteLater();
    }
    serviceLock().reset();
}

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

ResidentService *serveResident()
{
    auto *service = new ResidentService(AlarmCheck(), qApp);
    service->start();
    return service;
}

void leaveResident()
{
    if (ResidentService *service = ResidentService::instance())
        service->stopWatch();
}

} // namespace mailwick
