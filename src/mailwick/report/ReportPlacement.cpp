// Where the report stands and how its parts share its room: its place in twips, the layout of
// its caption bar, toolbar and list, and the widths of the list's columns.
#include "reportF.h"

#include "ReportFields.h"
#include "ReportModel.h"
#include "windows/Twips.h"
#include "settings/Settings.h"
#include "windows/TwipsPlace.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QTreeView>

namespace mailwick {

namespace {

constexpr int kCaptionTwips = 300;

// The primary screen in twips, and the others.
QRect screensInTwips(QList<QRect> *otherScreens)
{
    QRect screen(0, 0, 19200, 14400);
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect twips = pixelsRectToTwips(s->geometry());
        if (s == QGuiApplication::primaryScreen())
            screen = twips;
        else if (otherScreens)
            otherScreens->append(twips);
    }
    return screen;
}

} // namespace

// Placement: a stored size below 1500 twips only moves the window; a size or place from
// another screen, or from a damaged file, is clamped to this one.
StoredReportPlace reportF::restorePlace()
{
    const StoredReportPlace stored{readWholeNumber(setting::ReportLeft), readWholeNumber(setting::ReportTop),
                                   readWholeNumber(setting::ReportWidth),
                                   readWholeNumber(setting::ReportHeight)};
    QList<QRect> otherScreens;
    const QRect screen = screensInTwips(&otherScreens);
    placeTwips(restoredReportRect(stored, m_rect, screen, otherScreens));
    return stored;
}

// Columns without a stored width fit what they show and the subject takes the rest; widths
// stored from then on are kept as they are.
void reportF::openColumns(const StoredReportPlace &stored, const std::array<int, 6> &storedWidths)
{
    const QRect screen = screensInTwips(nullptr);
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
    if (m_state != ReportWindowState::Normal)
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
    if (event->spontaneous() && m_state == ReportWindowState::Normal && isVisible() && !isMinimized() && size() != m_askedSize)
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

void reportF::step(WindowStep which)
{
    if (m_state != ReportWindowState::Normal)
        return;
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect();
    const TwipsRect next = applyStep(which, m_rect, pixelsToTwips(screen.width()), pixelsToTwips(screen.height()));
    if (next.width != m_rect.width || next.height != m_rect.height)
        m_sizeGiven = true;
    placeTwips(next);
}

} // namespace mailwick
