#include "StatusIcon.h"

#include "StatusPicture.h"
#include "StatusThemeIcons.h"
#include "platform/PanelHosts.h"
#include "settings/QuietState.h"
#include "settings/Settings.h"
#include "ticker/scrollF.h"
#include "windows/SummaryBox.h"
#include "windows/WindowOpeners.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <algorithm>
#include <tuple>
#include <cstdio>
#include <utility>

namespace mailwick {

namespace {

// A change seen, then its reading: a burst of changes (a scan listing many files, a settings
// write) is read once, still well within a second.
constexpr int kReadDelayMs = 100;
// A panel that brings both kinds of host brings them within this time; the icon waits for it
// to settle, so that Qt sees the host it prefers.
constexpr int kSettleMs = 300;
// A panel started with the session may come a little after the service: only one that is not
// there by then is missed aloud.
constexpr int kNoPanelMs = 3000;

void configure(QTimer &timer, int ms)
{
    timer.setSingleShot(true);
    timer.setInterval(ms);
}

} // namespace

StatusIcon::StatusIcon(StatusSource source, Clock clock)
    : m_source(std::move(source)), m_clock(std::move(clock))
{
    configure(m_listRead, kReadDelayMs);
    configure(m_settingsRead, kReadDelayMs);
    configure(m_settle, kSettleMs);
    m_quietEnd.setSingleShot(true);
    connect(&m_listRead, &QTimer::timeout, this, [this] {
        readList();
        show();
    });
    connect(&m_settingsRead, &QTimer::timeout, this, [this] {
        readSettings();
        show();
    });
    connect(&m_quietEnd, &QTimer::timeout, this, [this] {
        readSettings();
        show();
    });
    connect(&m_settle, &QTimer::timeout, this, &StatusIcon::placeIcon);

    buildMenu();

    m_hosts = std::make_unique<PanelHosts>();
    connect(m_hosts.get(), &PanelHosts::changed, this, [this] { m_settle.start(); });
    // Without a panel the service is out of sight: whoever started it is told, once.
    configure(m_panelWait, kNoPanelMs);
    connect(m_hosts.get(), &PanelHosts::settled, &m_panelWait, qOverload<>(&QTimer::start));
    connect(&m_panelWait, &QTimer::timeout, this, [this] {
        if (m_enabled && !m_hosts->any() && !std::exchange(m_toldNoPanel, true))
            std::fputs("mailwick: no panel shows status icons; the resident service runs without its icon.\n",
                       stderr);
    });

    m_themeIcons = std::make_unique<StatusThemeIcons>();
    connect(m_themeIcons.get(), &StatusThemeIcons::finished, this, [this](bool ready) {
        m_named = ready;
        show();
    });
    m_themeIcons->start();

    refresh();
    placeIcon();
}

StatusIcon::~StatusIcon() = default;

void StatusIcon::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    m_menu->addAction(QStringLiteral("&Show Report"), this, [] {
        if (windowOpeners().report)
            windowOpeners().report();
    });
    m_menu->addAction(QStringLiteral("H&istory"), this, &StatusIcon::showHistory);
    m_markAllRead = m_menu->addAction(QStringLiteral("&Mark All as Read"), this, &StatusIcon::markAllRead);
    m_markAllRead->setObjectName(QStringLiteral("markAllReadAction"));
    m_markAllRead->setEnabled(false);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quiet for an &Hour"), this, [this] { startQuiet(60); });
    m_quietOrResume = m_menu->addAction(QStringLiteral("Quiet &until Resumed"), this, [this] {
        if (!m_state.quiet) {
            startQuiet(std::nullopt);
            return;
        }
        if (windowOpeners().resume && !windowOpeners().resume())
            QMessageBox::warning(nullptr, QStringLiteral("Mailwick"),
                                 QStringLiteral("The quiet time could not be ended: %1.").arg(settingsWriteProblem()));
        refresh();
    });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("&Options"), this, [] {
        if (windowOpeners().options)
            windowOpeners().options();
    });
    m_menu->addAction(QStringLiteral("&About"), this, [] {
        if (windowOpeners().about)
            windowOpeners().about();
    });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("&Quit"), this, [this] {
        if (m_source.quit)
            m_source.quit();
    });
}

void StatusIcon::startQuiet(std::optional<qint64> minutes)
{
    if (!startQuietTime(m_clock().toSecsSinceEpoch(), minutes))
        QMessageBox::warning(nullptr, QStringLiteral("Mailwick"),
                             QStringLiteral("The quiet time could not be started: %1.").arg(settingsWriteProblem()));
    refresh();
}

void StatusIcon::showHistory()
{
    // One ticker: a second click brings the open one to the front.
    if (!m_history)
        m_history = new scrollF;
    m_history->show();
    m_history->raise();
}

void StatusIcon::markAllRead()
{
    // No question first, as mail programs mark a folder read: it is a flag, no mail is lost, and
    // the entry is there only while something is unread.
    if (!m_source.markAllRead)
        return;
    QStringList problems;
    m_source.markAllRead(&problems);
    readList();
    show();
    if (!problems.isEmpty())
        showSummaryBox(QStringLiteral("notMarkedBox"), QMessageBox::Warning,
                       QStringLiteral("Some messages could not be marked as read:\n%1").arg(problems.join(QLatin1Char('\n'))),
                       false);
}

void StatusIcon::toggleReport()
{
    if (m_source.toggleReport)
        m_source.toggleReport();
}

void StatusIcon::refresh()
{
    readList();
    readSettings();
    show();
}

void StatusIcon::listChanged()
{
    if (!m_listRead.isActive())
        m_listRead.start();
}

void StatusIcon::settingsChanged()
{
    if (!m_settingsRead.isActive())
        m_settingsRead.start();
}

void StatusIcon::minuteTick()
{
    readSettings();
    show();
}

void StatusIcon::readList()
{
    m_state.count = m_source.count ? m_source.count() : 0;
    m_state.unread = m_source.unread ? m_source.unread() : std::nullopt;
    m_state.newestSender.clear();
    m_state.newestSubject.clear();
    if (m_state.count > 0 && m_source.newest)
        std::tie(m_state.newestSender, m_state.newestSubject) = m_source.newest();
}

void StatusIcon::readSettings()
{
    m_enabled = statusIconShown();
    m_state.badgeUnread = badgeShowsUnread();
    const QuietTime quiet = readQuietTime();
    const qint64 now = m_clock().toSecsSinceEpoch();
    m_state.quiet = quietAt(quiet, now);
    m_state.quietUntil = m_state.quiet ? quiet.until : 0;
    m_quietEnd.stop();
    if (m_state.quiet && quiet.until > now)
        m_quietEnd.start(int(std::min<qint64>(quiet.until - now, 24 * 3600) * 1000 + 500));
}

void StatusIcon::show()
{
    m_quietOrResume->setText(m_state.quiet ? QStringLiteral("&Resume") : QStringLiteral("Quiet &until Resumed"));
    m_markAllRead->setEnabled(m_state.unread.value_or(0) > 0);
    if (m_enabled != bool(m_tray))
        placeIcon();
    if (!m_tray)
        return;
    m_tray->setIcon(statusIcon(badgeCount(m_state), m_state.quiet, m_named));
    m_tray->setToolTip(statusToolTip(m_state, m_clock()));
}

void StatusIcon::placeIcon()
{
    const bool wanted = m_enabled && m_hosts && m_hosts->any();
    if (!m_enabled) {
        m_tray.reset();
        return;
    }
    // Once made, Qt's icon follows its panel through restarts by itself; it is made only when
    // some panel is there to take it.
    if (m_tray || !wanted)
        return;
    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setObjectName(QStringLiteral("statusIcon"));
    m_tray->setIcon(statusIcon(badgeCount(m_state), m_state.quiet, m_named));
    m_tray->setToolTip(statusToolTip(m_state, m_clock()));
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            toggleReport();
    });
    m_tray->show();
}

} // namespace mailwick
