#include "reportF.h"

#include "ReportCommands.h"
#include "ReportFields.h"
#include "ReportModel.h"
#include "Resources.h"
#include "platform/ShiftKeys.h"
#include "platform/WindowHook.h"
#include "platform/WindowTag.h"
#include "records/FileIdentity.h"
#include "records/FileTests.h"
#include "records/Folders.h"
#include "records/MessageRemoval.h"
#include "request/NotificationRoad.h"
#include "settings/Settings.h"
#include "windows/Accessibility.h"
#include "windows/CaptionDrag.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"
#include "windows/Twips.h"
#include "windows/TwipsPlace.h"
#include "windows/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QStyleOptionHeader>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

namespace mailwick {

namespace {

QPointer<reportF> &theInstance()
{
    static QPointer<reportF> window;
    return window;
}

constexpr int kCaptionTwips = 300;
constexpr int kDefaultWidth = 9600;
constexpr int kDefaultHeight = 6000;

// Column widths, in column order, and the keys they are kept under.
const std::array<WidthSetting, 6> kWidthSettings = {
    setting::CTimeW, setting::CTopicW, setting::CSenderW,
    setting::CSentW, setting::CRecipientsW, setting::CAlarmTimeW,
};

struct ToolbarEntry {
    const char *key; // null: a separator
    const char *toolTip;
    const char *text; // shown only where the picture is missing
};
const ToolbarEntry kToolbar[] = {
    {"re_notify", "Re-Notify (Enter)", "Re-Notify"},
    {"dismiss", "Dismiss (Ctrl + D)", "Dismiss"},
    {nullptr, nullptr, nullptr},
    {"open_messages", "Open Message(s) (Shift + Enter)", "Open"},
    {nullptr, nullptr, nullptr},
    {"synchronize", "Synchronize (F5)", "Sync"},
    {nullptr, nullptr, nullptr},
    {"levo", "Resize Left [+Shift] (Alt + Shift/Ctrl + Left)", "<"},
    {"desno", "Resize Right [+Shift] (Alt + Shift/Ctrl + Right)", ">"},
    {"dole", "Resize Down [+Shift] (Alt + Shift/Ctrl + Down)", "v"},
    {"gore", "Resize Up [+Shift] (Alt + Shift/Ctrl + Up)", "^"},
    {"rasiri_sj", "Strech Vertically (F6)", "|"},
    {"rasiri_iz", "Strech Horizontally (F7)", "-"},
    {nullptr, nullptr, nullptr},
    {"options", "Options", "Options"},
    {"about", "About Mailwick (F1)", "?"},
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

// Header values may be junk; a width must be a positive number of twips.
bool shiftHeld()
{
    return leftShiftDown() || rightShiftDown();
}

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

void reportF::keepForReminders()
{
    m_keptForReminders = true;
    m_scan->followChanges();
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

    m_scan = new ReportScan(m_model, messageFileExtension(), this);
    m_sortAscending = true;
    // The list opens sorted by subject from Z to A; rows that come later take their places.
    m_model->sortBy(ReportModel::SubjectColumn, false);
    m_Lista->header()->setSortIndicator(ReportModel::SubjectColumn, Qt::DescendingOrder);
    m_scan->scan();

    // Placement: a stored size below 1500 twips only moves the window; a size or place from
    // another screen, or from a damaged file, is clamped to this one.
    const StoredReportPlace stored{readWholeNumber(setting::ReportLeft), readWholeNumber(setting::ReportTop),
                                   readWholeNumber(setting::ReportWidth),
                                   readWholeNumber(setting::ReportHeight)};
    QRect screen(0, 0, 19200, 14400);
    QList<QRect> otherScreens;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect twips = pixelsRectToTwips(s->geometry());
        if (s == QGuiApplication::primaryScreen())
            screen = twips;
        else
            otherScreens.append(twips);
    }
    placeTwips(restoredReportRect(stored, m_rect, screen, otherScreens));

    // Columns without a stored width fit what they show and the subject takes the rest; widths
    // stored from then on are kept as they are.
    std::array<int, 6> storedWidths{};
    for (int column = 0; column < ReportModel::ColumnCount; ++column) {
        const long long twips = readWholeNumber(kWidthSettings[size_t(column)]);
        if (twips > 0 && twips == readWidth(kWidthSettings[size_t(column)]))
            storedWidths[size_t(column)] = m_Lista->header()->sectionSize(column);
    }
    const std::array<ColumnNeed, 6> needs = columnNeeds();
    relayout(); // a hidden window has its size, its list not yet
    int room = listRoom();
    // A window never sized by its user widens, within the screen, until the subject is the
    // widest column, and up to two thirds of the screen until the longest subject shows whole;
    // a stored size is kept.
    if (stored.width < kReportRestoreMinSize && storedWidths[ReportModel::SubjectColumn] == 0) {
        const int free = std::max(0, twipsToPixels(screen.width() - m_rect.width));
        const int comfortable = room + std::max(0, twipsToPixels(screen.width() * 2 / 3 - m_rect.width));
        const int wanted = roomForSubject(storedWidths, needs, room, room + free, comfortable);
        if (wanted > room) {
            TwipsRect wider = m_rect;
            wider.width += pixelsToTwips(wanted - room);
            wider.left = std::max(screen.left(), std::min(wider.left, screen.left() + screen.width() - wider.width));
            placeTwips(wider);
            relayout();
            room = listRoom();
        }
    }
    const std::array<int, 6> widths = openingWidths(storedWidths, needs, room);
    for (int column = 0; column < ReportModel::ColumnCount; ++column)
        m_Lista->header()->resizeSection(column, widths[size_t(column)]);
    m_wanted = widths;
    fitColumns();
    // The scroll bar comes and goes with the rows: the subject gives it room, or takes it back.
    connect(m_Lista->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        QTimer::singleShot(0, this, &reportF::fitColumns);
    });

    const long long state = readWholeNumber(setting::ReportState);
    if (state == 1) {
        minimizeWindow();
    } else if (state == 2) {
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

void reportF::buildCaptionBar()
{
    m_barP = new QLabel(this);
    m_barP->setObjectName(QStringLiteral("barP"));
    m_barP->setAutoFillBackground(true);
    m_barP->setBackgroundRole(QPalette::Dark);

    m_captionL = new QLabel(QStringLiteral("b u l l e t i n   b o a r d"), m_barP);
    m_captionL->setObjectName(QStringLiteral("captionL"));
    QFont bold = m_captionL->font();
    bold.setBold(true);
    m_captionL->setFont(bold);

    const auto makeLabel = [this](const char *name, const QString &text) {
        auto *label = new QLabel(text, m_barP);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignCenter);
        label->installEventFilter(this);
        return label;
    };
    m_minimizeL = makeLabel("minimizeL", QStringLiteral("_"));
    m_maximizeL = makeLabel("maximizeL", QString(QChar(0x25A1)));
    m_restoreL = makeLabel("restoreL", QString(QChar(0x25A3)));
    m_closeL = makeLabel("closeL", QString(QChar(0x00D7)));
    // Dragged by its caption bar, in the normal state only; the place is kept in twips.
    auto *drag = new CaptionDrag(
        this, CaptionDrag::Press::AnyButton,
        [this](bool pressed) {
            paintCaption(pressed);
            if (pressed)
                m_dragStart = m_rect;
            else
                m_Lista->setFocus();
        },
        {});
    drag->setMovable([this] { return m_state == 0; });
    drag->setMoveBy([this](QPoint offset) {
        TwipsRect r = m_dragStart;
        r.left += pixelsToTwips(offset.x());
        r.top += pixelsToTwips(offset.y());
        placeTwips(r);
    });
    drag->addHandle(m_barP);
    drag->addHandle(m_captionL);
    paintCaption(false);
}

void reportF::buildToolbar()
{
    m_Toolbar = new QToolBar(this);
    m_Toolbar->setObjectName(QStringLiteral("Toolbar"));
    m_Toolbar->setIconSize(QSize(16, 16));
    m_Toolbar->setFocusPolicy(Qt::NoFocus);
    size_t stepIndex = 0;
    bool withoutPictures = false;
    for (const ToolbarEntry &entry : kToolbar) {
        if (!entry.key) {
            m_Toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(entry.key);
        const QPixmap picture(QStringLiteral(":/pictures/report/%1.png").arg(key));
        QAction *action = m_Toolbar->addAction(QString::fromLatin1(entry.text));
        if (!picture.isNull())
            action->setIcon(QIcon(picture));
        else
            withoutPictures = true;
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(entry.toolTip));
        if (stepIndex < m_stepActions.size() && (key == QLatin1String("levo") || key == QLatin1String("desno")
            || key == QLatin1String("dole") || key == QLatin1String("gore")
            || key.startsWith(QLatin1String("rasiri"))))
            m_stepActions[stepIndex++] = action;
    }
    if (withoutPictures)
        m_Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto on = [this](const char *key, auto slot) {
        connect(m_Toolbar->findChild<QAction *>(QString::fromLatin1(key)), &QAction::triggered, this, slot);
    };
    on("re_notify", [this] { reNotify(); });
    on("dismiss", [this] { dismiss(); });
    on("open_messages", [this] { openMessages(); });
    on("synchronize", [this] { synchronize(); });
    on("levo", [this] { stepButton(WindowStep::GrowWest, WindowStep::ShrinkEastWest); });
    on("desno", [this] { stepButton(WindowStep::GrowEast, WindowStep::ShrinkWestEast); });
    on("dole", [this] { stepButton(WindowStep::GrowSouth, WindowStep::ShrinkNorthSouth); });
    on("gore", [this] { stepButton(WindowStep::GrowNorth, WindowStep::ShrinkSouthNorth); });
    on("rasiri_sj", [this] { step(WindowStep::StretchVertically); });
    on("rasiri_iz", [this] { step(WindowStep::StretchHorizontally); });
    on("options", [] {
        if (windowOpeners().options)
            windowOpeners().options();
    });
    on("about", [] {
        if (windowOpeners().about)
            windowOpeners().about();
    });
}

// Tab runs from the list through the toolbar; a screen reader hears each button by its tool tip
// and presses the caption's labels as the pointer does.
void reportF::makeReachable()
{
    m_Lista->setAccessibleName(QStringLiteral("Kept messages"));
    m_Toolbar->setAccessibleName(QStringLiteral("Commands"));
    m_Lista->header()->setToolTip(QStringLiteral("Sort: click a column, or Ctrl + 1 to Ctrl + 6"));
    QWidget *previous = m_Lista;
    for (QAction *action : m_Toolbar->actions()) {
        QWidget *button = m_Toolbar->widgetForAction(action);
        if (!button || action->isSeparator())
            continue;
        button->setFocusPolicy(Qt::TabFocus);
        button->setAccessibleName(action->toolTip());
        setTabOrder(previous, button);
        previous = button;
    }
    makePressable(m_minimizeL, [this] { minimizeWindow(); });
    makePressable(m_maximizeL, [this] {
        maximizeWindow();
        setStepButtonsEnabled(false);
    });
    makePressable(m_restoreL, [this] {
        restoreWindow();
        setStepButtonsEnabled(true);
    });
    makePressable(m_closeL, [this] { close(); });
    nameControls(this);
    setAccessibleRole(this, QAccessible::Window); // a plain widget would read as a filler
}

void reportF::stepButton(WindowStep grow, WindowStep shrink)
{
    step(shiftHeld() ? shrink : grow);
}

void reportF::setStepButtonsEnabled(bool enabled)
{
    for (QAction *action : m_stepActions) {
        if (action)
            action->setEnabled(enabled);
    }
}

TwipsRect reportF::rectTwips() const
{
    return m_rect;
}

void reportF::placeTwips(const TwipsRect &rect)
{
    m_rect = rect;
    const QRect pixels = twipsRectToPixels(rect.left, rect.top, rect.width, rect.height);
    m_askedSize = pixels.size();
    placeWindow(this, pixels);
}

void reportF::syncTwipsFromPixels()
{
    // The user or the window manager may have moved or sized the window since.
    if (m_state != 0)
        return;
    if (twipsToPixels(m_rect.left) != x())
        m_rect.left = pixelsToTwips(x());
    if (twipsToPixels(m_rect.top) != y())
        m_rect.top = pixelsToTwips(y());
    if (twipsToPixels(m_rect.width) != width())
        m_rect.width = pixelsToTwips(width());
    if (twipsToPixels(m_rect.height) != height())
        m_rect.height = pixelsToTwips(height());
}

void reportF::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    syncTwipsFromPixels();
}

void reportF::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Sized from outside, by the user through the window manager.
    if (event->spontaneous() && m_state == 0 && isVisible() && !isMinimized() && size() != m_askedSize)
        m_sizeGiven = true;
    syncTwipsFromPixels();
    if (!isMinimized())
        relayout();
}

void reportF::relayout()
{
    const int w = width();
    const int h = height();
    const int bar = twipsToPixels(kCaptionTwips);
    const int line = std::max(1, twipsToPixels(15));
    m_barP->setGeometry(0, 0, w, bar);
    m_captionL->adjustSize();
    m_captionL->move((w - m_captionL->width()) / 2, (bar - m_captionL->height()) / 2);
    int right = w - 2;
    for (QLabel *label : {m_closeL, m_restoreL, m_maximizeL, m_minimizeL}) {
        label->setGeometry(right - bar, 1, bar, bar - 2);
        right -= bar + 1;
    }
    const int toolbarHeight = m_Toolbar->sizeHint().height();
    m_Toolbar->setGeometry(line, bar, w - 2 * line, toolbarHeight);
    const int margin = std::max(1, twipsToPixels(20));
    const int top = bar + toolbarHeight;
    m_Lista->setGeometry(margin, top, w - 2 * margin, std::max(0, h - top - margin));
    m_borders[0]->setGeometry(0, 0, line, h);
    m_borders[1]->setGeometry(w - line, 0, line, h);
    m_borders[2]->setGeometry(0, h - line, w, line);
    fitColumns();
}

// The list's width for its columns, less the scroll bar once the rows need one. Taken from the
// list's own size: the viewport follows it only once shown.
int reportF::listRoom() const
{
    const QScrollBar *bar = m_Lista->verticalScrollBar();
    int rowsHeight = 0;
    if (m_model->rowCount() > 0)
        rowsHeight = m_Lista->sizeHintForRow(0) * m_model->rowCount();
    const int height = m_Lista->maximumViewportSize().height() - m_Lista->header()->sizeHint().height();
    const bool barNeeded = (bar && bar->isVisible()) || rowsHeight > height;
    return m_Lista->maximumViewportSize().width()
           - (barNeeded ? m_Lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) : 0);
}

// Captions and cells as the list draws them, in its bold font. The time columns take what
// their texts need (a time alone while every row is from today); an empty report makes room
// for a date and a time, the alarm for a time, so that rows that come later show whole.
std::array<ColumnNeed, 6> reportF::columnNeeds() const
{
    std::array<ColumnNeed, 6> needs{};
    QHeaderView *header = m_Lista->header();
    for (int column = 0; column < ReportModel::ColumnCount; ++column)
        needs[size_t(column)].header = header->sectionSizeHint(column);
    QFont bold = m_Lista->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The delegate's text margins, and a little to spare for its rounding.
    const int margin = 2 * (m_Lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_Lista) + 1) + 2;
    std::array<int, 6> extra{};
    extra.fill(margin);
    extra[ReportModel::TimeColumn] += m_Lista->iconSize().width() + margin;
    const int rows = std::min(m_model->rowCount(), 2000);
    if (rows > 0) {
        // What the delegate adds to the text, taken from the first row: it measures one cell
        // slowly, and many rows share their texts, so each text is measured once.
        QStyleOptionViewItem option;
        option.initFrom(m_Lista->viewport());
        option.widget = m_Lista;
        option.decorationSize = m_Lista->iconSize();
        QAbstractItemDelegate *delegate = m_Lista->itemDelegate();
        for (int column = 0; column < ReportModel::ColumnCount; ++column) {
            const QModelIndex first = m_model->index(0, column);
            const int measured = delegate->sizeHint(option, first).width()
                                 - metrics.horizontalAdvance(m_model->shownText(m_model->rowAt(0), column));
            extra[size_t(column)] = std::max(extra[size_t(column)], measured + 2);
        }
    }
    for (int column = 0; column < ReportModel::ColumnCount; ++column) {
        QSet<QString> seen;
        int widest = 0;
        for (int row = 0; row < rows; ++row) {
            const QString text = m_model->shownText(m_model->rowAt(row), column);
            if (!text.isEmpty() && !seen.contains(text)) {
                seen.insert(text);
                widest = std::max(widest, metrics.horizontalAdvance(text));
            }
        }
        needs[size_t(column)].content = widest > 0 ? widest + extra[size_t(column)] : 0;
    }
    if (rows == 0) {
        const int dateAndTime =
            metrics.horizontalAdvance(reportDateTimeText(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QDate()));
        needs[ReportModel::TimeColumn].content = dateAndTime + extra[ReportModel::TimeColumn];
        needs[ReportModel::SentColumn].content = dateAndTime + extra[ReportModel::SentColumn];
    }
    ColumnNeed &alarm = needs[ReportModel::AlarmColumn];
    alarm.content = std::max(alarm.content, metrics.horizontalAdvance(QStringLiteral("23:58:58")) + margin);
    return needs;
}

// Every column stays in the window whatever the subject: its column gives way, and its text
// is cut to it; in a narrow window the others give way too, so the subject keeps a third.
void reportF::fitColumns()
{
    if (!m_Lista)
        return;
    QHeaderView *header = m_Lista->header();
    const std::array<int, 6> widths = shownWidths(m_wanted, listRoom(), header->minimumSectionSize());
    m_fittingColumns = true;
    for (int column = 0; column < ReportModel::ColumnCount; ++column) {
        if (header->sectionSize(column) != widths[size_t(column)])
            header->resizeSection(column, widths[size_t(column)]);
    }
    m_fittingColumns = false;
}

void reportF::paintCaption(bool pressed)
{
    QPalette palette = m_barP->palette();
    const QColor text = pressed ? palette.color(QPalette::WindowText) : palette.color(QPalette::ToolTipBase);
    for (QLabel *label : {m_captionL, m_minimizeL, m_restoreL, m_maximizeL, m_closeL}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, text);
        label->setPalette(p);
    }
}

bool reportF::eventFilter(QObject *watched, QEvent *event)
{
    const bool onLabel = watched == m_minimizeL || watched == m_restoreL || watched == m_maximizeL
                         || watched == m_closeL;
    if (!onLabel)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        static_cast<QLabel *>(watched)->setFrameStyle(QFrame::Box | QFrame::Plain);
        return true;
    case QEvent::MouseButtonRelease: {
        auto *label = static_cast<QLabel *>(watched);
        label->setFrameStyle(QFrame::NoFrame);
        if (label == m_minimizeL) {
            minimizeWindow();
        } else if (label == m_maximizeL) {
            maximizeWindow();
            setStepButtonsEnabled(false);
        } else if (label == m_restoreL) {
            restoreWindow();
            setStepButtonsEnabled(true);
        } else {
            close();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void reportF::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Changes made by the window manager; without one, the platform may drop a maximized
    // state it never saw confirmed, and the window keeps the state it was given.
    if (windowState() & Qt::WindowMinimized)
        m_state = 1;
    else if (windowState() & Qt::WindowMaximized)
        m_state = 2;
    else if (m_state == 1)
        m_state = 0;
}

void reportF::minimizeWindow()
{
    m_state = 1;
    setWindowState((windowState() & ~(Qt::WindowMaximized)) | Qt::WindowMinimized);
}

void reportF::restoreWindow()
{
    m_state = 0;
    setWindowState(Qt::WindowNoState);
    placeTwips(m_rect);
}

void reportF::maximizeWindow()
{
    m_state = 2;
    setWindowState(Qt::WindowMaximized);
    if (const QScreen *screen = this->screen())
        setGeometry(screen->geometry()); // no window manager needed to fill the screen
}

void reportF::step(WindowStep which)
{
    if (m_state != 0)
        return;
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect();
    const TwipsRect next = applyStep(which, m_rect, pixelsToTwips(screen.width()), pixelsToTwips(screen.height()));
    if (next.width != m_rect.width || next.height != m_rect.height)
        m_sizeGiven = true;
    placeTwips(next);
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
    const int state = m_state;
    if (state == 0) {
        syncTwipsFromPixels();
        writes.append({setting::ReportLeft, QString::number(m_rect.left)});
        writes.append({setting::ReportTop, QString::number(m_rect.top)});
        // A size the window chose or clamped to this screen would keep it so on another one.
        if (m_sizeGiven) {
            writes.append({setting::ReportWidth, QString::number(m_rect.width)});
            writes.append({setting::ReportHeight, QString::number(m_rect.height)});
        }
    }
    writes.append({setting::ReportState, QString::number(state)});
    // A place and widths that cannot be saved only cost the next window its old layout.
    static_cast<void>(writeSettings(writes));
}

void reportF::closeEvent(QCloseEvent *event)
{
    if (m_keptForReminders) {
        // The reminder service's list: closing the shown window hides it again.
        saveSettings();
        event->ignore();
        hide();
        return;
    }
    saveOnClose();
    QWidget::closeEvent(event);
}

} // namespace mailwick
