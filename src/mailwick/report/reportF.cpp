#include "reportF.h"

#include "ReportCommands.h"
#include "ReportFields.h"
#include "ReportModel.h"
#include "Resources.h"
#include "platform/WindowHook.h"
#include "platform/WindowTag.h"
#include "records/FileIdentity.h"
#include "records/FileTests.h"
#include "records/Folders.h"
#include "records/MessageRemoval.h"
#include "request/NotificationRoad.h"
#include "settings/Settings.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"
#include "windows/Twips.h"
#include "windows/WindowOpeners.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTreeView>
#include <QUrl>

namespace mailwick {

namespace {

QPointer<reportF> &theInstance()
{
    static QPointer<reportF> window;
    return window;
}

constexpr int kDefaultWidth = 9600;
constexpr int kDefaultHeight = 6000;

// Column widths, in column order, and the keys they are kept under.
const std::array<WidthSetting, 6> kWidthSettings = {
    setting::CTimeW, setting::CTopicW, setting::CSenderW,
    setting::CSentW, setting::CRecipientsW, setting::CAlarmTimeW,
};

// QHeaderView asks the style for a down arrow when the order is ascending; the list's arrow
// points up when the rows run from A to Z, from the oldest to the newest.
class SortArrowStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
        if (element != CE_Header || !header || header->sortIndicator == QStyleOptionHeader::None) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionHeader turned = *header;
        turned.sortIndicator = header->sortIndicator == QStyleOptionHeader::SortUp ? QStyleOptionHeader::SortDown
                                                                                   : QStyleOptionHeader::SortUp;
        QProxyStyle::drawControl(element, &turned, painter, widget);
    }
};

} // namespace

reportF *reportF::instance()
{
    return theInstance();
}

reportF *reportF::open(bool show)
{
    reportF *window = theInstance();
    if (!window)
        window = new reportF;
    if (show) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    return window;
}

reportF::reportF(QWidget *parent, Clock clock)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_clock(std::move(clock))
{
    initMailwickResources();
    setObjectName(QStringLiteral("reportF"));
    setAttribute(Qt::WA_DeleteOnClose);
    theInstance() = this;
    holdProcess(this);
    load();
}

reportF::~reportF()
{
    removeHook(this);
    if (theInstance() == this)
        theInstance() = nullptr;
}

void reportF::load()
{
    // The title first: a hand-over finds the window by it, hidden or shown.
    setWindowTitle(QStringLiteral("Bulletin Board"));
    installHook(this);

    m_model = new ReportModel(messagesFolder(), this, m_clock);
    m_model->setRowIcon(QIcon(QStringLiteral(":/pictures/report/message.png")));

    m_Timer.setObjectName(QStringLiteral("Timer"));
    m_Timer.setInterval(reportScanMs());
    connect(&m_Timer, &QTimer::timeout, this, &reportF::synchronize);
    m_Timer.start();

    m_rect = {0, 0, kDefaultWidth, kDefaultHeight};
    m_rect.height = std::max(m_rect.height, kReportMinHeight);
    m_rect.width = std::max(m_rect.width, kReportMinWidth);

    buildCaptionBar();
    buildToolbar();
    for (QFrame *&border : m_borders) {
        border = new QFrame(this);
        border->setFrameStyle(QFrame::Box | QFrame::Plain);
        border->setForegroundRole(QPalette::Dark);
    }

    buildList();
    m_scan = new ReportScan(m_model, messageFileExtension(), this);
    m_sortAscending = true;
    // The list opens sorted by subject from Z to A; rows that come later take their places.
    m_model->sortBy(ReportModel::SubjectColumn, false);
    m_Lista->header()->setSortIndicator(ReportModel::SubjectColumn, Qt::DescendingOrder);
    m_scan->scan();

    const StoredReportPlace stored = restorePlace();
    openColumns(stored, storedColumnWidths());
    restoreState();
}

// The columns' widths in pixels where the settings hold one of their own, else 0.
std::array<int, 6> reportF::storedColumnWidths() const
{
    std::array<int, 6> storedWidths{};
    for (int column = 0; column < ReportModel::ColumnCount; ++column) {
        const long long twips = readWholeNumber(kWidthSettings[size_t(column)]);
        if (twips > 0 && twips == readWidth(kWidthSettings[size_t(column)]))
            storedWidths[size_t(column)] = m_Lista->header()->sectionSize(column);
    }
    return storedWidths;
}

// The list of kept messages: its columns as last stored, sorted by a click on a header.
void reportF::buildList()
{
    m_Lista = new QTreeView(this);
    m_Lista->setObjectName(QStringLiteral("Lista"));
    m_Lista->setRootIsDecorated(false);
    m_Lista->setUniformRowHeights(true);
    m_Lista->setItemsExpandable(false);
    m_Lista->setAllColumnsShowFocus(true);
    m_Lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_Lista->setIconSize(QSize(16, 16));
    m_Lista->setModel(m_model);
    m_Lista->header()->setSectionsMovable(false);
    m_Lista->header()->setStretchLastSection(false);
    m_Lista->header()->setSectionsClickable(true);
    m_Lista->header()->setSortIndicatorShown(true);
    // Owned by the window, so it outlives the header that draws with it.
    auto *arrowStyle = new SortArrowStyle;
    arrowStyle->setParent(this);
    m_Lista->header()->setStyle(arrowStyle);
    connect(m_Lista->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        headerClicked(section + 1);
    });

    for (int column = 0; column < ReportModel::ColumnCount; ++column) {
        m_columnTwips[size_t(column)] = readWidth(kWidthSettings[size_t(column)]);
        m_Lista->header()->resizeSection(column, twipsToPixels(m_columnTwips[size_t(column)]));
    }
    m_Lista->setTextElideMode(Qt::ElideRight);
    for (int column = 0; column < ReportModel::ColumnCount; ++column)
        m_wanted[size_t(column)] = m_Lista->header()->sectionSize(column);
    connect(m_Lista->header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (m_fittingColumns)
            return;
        m_wanted[size_t(column)] = size;
        fitColumns();
    });
}

// The state the window was left in, and the keys and names the window answers to.
void reportF::restoreState()
{
    const long long state = readWholeNumber(setting::ReportState);
    if (state == int(ReportWindowState::Minimized)) {
        minimizeWindow();
    } else if (state == int(ReportWindowState::Maximized)) {
        maximizeWindow();
        setStepButtonsEnabled(false);
    }

    m_minimizeL->setToolTip(QStringLiteral("Minimize (Shift + F11)"));
    m_restoreL->setToolTip(QStringLiteral("Restore (Shift + F9)"));
    m_maximizeL->setToolTip(QStringLiteral("Maximize (Shift + F12)"));
    m_closeL->setToolTip(QStringLiteral("Close (Ctrl + W)"));
    makeReachable();
    m_Lista->setFocus();
    setKeyPreview(this, [this](QKeyEvent *event) { return handleKey(event); });
}

QStringList reportF::selectedKeys() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_Lista->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QStringList keys;
    for (const int row : rows)
        keys.append(m_model->key(row));
    return keys;
}

void reportF::reNotify()
{
    std::vector<Request> requests;
    for (const QString &key : selectedKeys()) {
        const ReportRow *row = m_model->findKey(key);
        Request request = requestForFile(key);
        request.fields.sender = row->fieldAsRead(ReportRow::Sender);
        request.fields.subject = row->fieldAsRead(ReportRow::Subject);
        request.fields.recipients = row->fieldAsRead(ReportRow::Recipients);
        request.fields.date = m_model->shownText(*row, ReportModel::SentColumn);
        requests.push_back(std::move(request));
    }
    // One after the other: each returns when its dialog has closed, and the list may change
    // meanwhile.
    const QPointer<ReportModel> model(m_model);
    for (Request &request : requests) {
        if (!model || !model->findKey(request.fields.messagePath))
            continue;
        openNotificationAndWait(std::move(request));
    }
}

void reportF::dismiss()
{
    const QStringList keys = selectedKeys();
    QStringList gone;
    QStringList replaced;
    QStringList stayed;
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        const QString &key = keys[i];
        const ReportRow *row = m_model->findKey(key);
        if (!row)
            continue;
        const FileIdentity seen = row->identity;
        // Another file under the row's name (a new message took a freed number, or the file
        // was rewritten) is not closed: its dialog shows what the user has not seen.
        if (const std::optional<FileIdentity> now = fileIdentity(key); now && !sameFile(*now, seen)) {
            replaced.append(key);
            continue;
        }
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // Exactly: another message's file may differ only in letter case.
            if (window != this && windowTag(window) == key)
                finishNotification(window, CloseReason::Dismissed);
        }
        const RemovalResult removal = removeMessageFile(key, seen);
        switch (removal.outcome) {
        case Removal::Removed:
        case Removal::Gone:
            gone.append(key);
            break;
        case Removal::Replaced:
            replaced.append(key);
            break;
        case Removal::Failed:
            stayed.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(key), removalErrorText(removal)));
            break;
        }
    }
    m_model->removeKeys(gone);
    m_scan->refresh(replaced);
    if (!stayed.isEmpty())
        tellNotDeleted(stayed);
}

void reportF::tellNotDeleted(const QStringList &files)
{
    // Not modal: the list stays usable, and a second failure adds a box of its own.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Bulletin Board"),
                                files.size() == 1 ? QStringLiteral("This message could not be deleted; it stays in the list:")
                                                  : QStringLiteral("These messages could not be deleted; they stay in the list:"),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("notDeletedBox"));
    box->setInformativeText(files.join(QLatin1Char('\n')));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void reportF::openMessages()
{
    for (const QString &key : selectedKeys()) {
        if (fileExists(key))
            QDesktopServices::openUrl(QUrl::fromLocalFile(fileSystemPath(key)));
    }
}

void reportF::synchronize()
{
    m_scan->scan();
}

void reportF::headerClicked(int column)
{
    m_sortAscending = !m_sortAscending;
    if (column < 1 || column > 5)
        return; // the Alarm column does not sort
    m_model->sortBy(column - 1, m_sortAscending);
    m_Lista->header()->setSortIndicator(column - 1, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

bool reportF::handleKey(QKeyEvent *event)
{
    const std::optional<ReportKey> action = reportKey(event->key(), event->modifiers(), m_model->rowCount() > 0);
    if (!action)
        return false;
    switch (action->command) {
    case ReportCommand::StretchVertically: step(WindowStep::StretchVertically); break;
    case ReportCommand::StretchHorizontally: step(WindowStep::StretchHorizontally); break;
    case ReportCommand::About:
        if (windowOpeners().about)
            windowOpeners().about();
        break;
    case ReportCommand::Restore: restoreWindow(); break;
    case ReportCommand::Minimize: minimizeWindow(); break;
    case ReportCommand::Maximize: maximizeWindow(); break;
    case ReportCommand::Close: close(); break;
    case ReportCommand::Sort: headerClicked(action->argument); break;
    case ReportCommand::Step: step(WindowStep(action->argument)); break;
    case ReportCommand::SelectRow: {
        // The row a key lands on is selected, as a native list does, also when it was
        // current already (the view would then select nothing, and Delete would do nothing on
        // a row that looks chosen).
        const int current = m_Lista->currentIndex().isValid() ? m_Lista->currentIndex().row() : -1;
        const QModelIndex index =
            m_model->index(targetRow(RowTarget(action->argument), current, m_model->rowCount()), 0);
        m_Lista->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_Lista->scrollTo(index);
        break;
    }
    case ReportCommand::ReNotify: reNotify(); break;
    case ReportCommand::OpenMessages: openMessages(); break;
    case ReportCommand::Dismiss: dismiss(); break;
    case ReportCommand::Synchronize: synchronize(); break;
    case ReportCommand::SelectAll: m_Lista->selectAll(); break;
    }
    return true;
}

void reportF::saveOnClose()
{
    if (m_saved)
        return;
    m_saved = true;
    removeHook(this);
    saveSettings();
    if (theInstance() == this)
        theInstance() = nullptr;
}

void reportF::saveSettings()
{
    // One write of the settings file for all of them: other processes may be waiting their turn.
    QList<SettingWrite> writes;
    for (int column = 0; column < ReportModel::ColumnCount; ++column) {
        // A column keeps the width its user gave it, not the one it gave way to.
        const int pixels = m_wanted[size_t(column)];
        int &twips = m_columnTwips[size_t(column)];
        if (twipsToPixels(twips) != pixels)
            twips = pixelsToTwips(pixels);
        writes.append({kWidthSettings[size_t(column)], QString::number(twips)});
    }
    const ReportWindowState state = m_state;
    if (state == ReportWindowState::Normal) {
        syncTwipsFromPixels();
        writes.append({setting::ReportLeft, QString::number(m_rect.left)});
        writes.append({setting::ReportTop, QString::number(m_rect.top)});
        // A size the window chose or clamped to this screen would keep it so on another one.
        if (m_sizeGiven) {
            writes.append({setting::ReportWidth, QString::number(m_rect.width)});
            writes.append({setting::ReportHeight, QString::number(m_rect.height)});
        }
    }
    writes.append({setting::ReportState, QString::number(int(state))});
    // A place and widths that cannot be saved only cost the next window its old layout.
    static_cast<void>(writeSettings(writes));
}

void reportF::closeEvent(QCloseEvent *event)
{
    saveOnClose();
    QWidget::closeEvent(event);
}

} // namespace mailwick
