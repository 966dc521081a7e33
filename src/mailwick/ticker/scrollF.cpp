/*
 * Shows the history ticker window: a frameless box with two scrolling text panels, a coloured bar
 * carrying a vertical caption and a close box, and keys that change the scroll speed. The
 * constructor builds the widgets with the ticker's pre-load texts and its timers off. The first
 * show calls load(), which restores the saved place and, if the messages folder has entries,
 * starts HistoryTicker with a callback that reads each summary from a HistoryFolder. Every timer
 * tick and key changes HistoryTicker first and then calls showTicker(), which copies the panel
 * positions, texts and timer states onto the widgets. Closing saves the place in twips.
 */
#include "scrollF.h"

#include "records/FileTests.h"
#include "records/Folders.h"
#include "settings/Settings.h"
#include "windows/CaptionDrag.h"
#include "windows/Accessibility.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"
#include "windows/Twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace mailwick {

namespace {

// These sizes and positions are in twips and are turned into pixels by twipsToPixels.
constexpr int kWidth = 4620;
constexpr int kHeight = 3975;
constexpr int kBarLeft = 4365;
constexpr int kBarWidth = 260;
constexpr int kCloseSize = 255;

void setBackground(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// A restored position that lies on no screen would leave the window out of reach.
bool onSomeScreen(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(),
                       [&](const QScreen *s) { return s->geometry().intersects(rect); });
}

} // namespace

scrollF::scrollF(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("scrollF"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("New Mail Vantor"));
    setFixedSize(twipsToPixels(kWidth), twipsToPixels(kHeight));
    holdProcess(this);
    folder = messagesFolder();

    const QPalette system = palette();
    const QColor paper = system.color(QPalette::ToolTipBase);
    setBackground(this, paper);

    static const char *const panelNames[] = {"pozadina2Da", "pozadina2Db"};
    static const char *const labelNames[] = {"podlogaA", "podlogaB"};
    static const char *const timerNames[] = {"TimerA", "TimerB"};
    // Each panel is a filled widget holding a word-wrapped plain-text label. Each panel also has
    // its own timer, whose timeout ticks that panel only.
    for (int panel : {HistoryTicker::A, HistoryTicker::B}) {
        m_panels[panel] = new QWidget(this);
        m_panels[panel]->setObjectName(QLatin1String(panelNames[panel]));
        setBackground(m_panels[panel], paper);
        m_labels[panel] = new QLabel(m_panels[panel]);
        m_labels[panel]->setObjectName(QLatin1String(labelNames[panel]));
        m_labels[panel]->setTextFormat(Qt::PlainText);
        m_labels[panel]->setWordWrap(true);
        m_labels[panel]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_labels[panel]->setMargin(4);
        setTextColour(m_labels[panel], system.color(QPalette::ToolTipText));
        m_timers[panel] = new QTimer(this);
        m_timers[panel]->setObjectName(QLatin1String(timerNames[panel]));
    }
    connect(m_timers[HistoryTicker::A], &QTimer::timeout, this, &scrollF::scrollPanelA);
    connect(m_timers[HistoryTicker::B], &QTimer::timeout, this, &scrollF::scrollPanelB);

    m_barP = new QWidget(this);
    m_barP->setObjectName(QStringLiteral("barP"));
    m_barP->setGeometry(twipsToPixels(kBarLeft), 0, twipsToPixels(kBarWidth), height());
    setBackground(m_barP, system.color(QPalette::Active, QPalette::Highlight));

    m_captionL = new QLabel(QStringLiteral("n e w   m a i l   v a n t o r"), m_barP);
    m_captionL->setObjectName(QStringLiteral("captionL"));
    m_captionL->setGeometry(twipsToPixels(60), twipsToPixels(480), twipsToPixels(170),
                            twipsToPixels(3015));
    // Narrow and word-wrapped: one letter a line.
    m_captionL->setWordWrap(true);
    m_captionL->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont captionFont(QStringLiteral("Sans Serif"));
    captionFont.setStyleHint(QFont::SansSerif);
    captionFont.setPointSize(7);
    captionFont.setBold(true);
    m_captionL->setFont(captionFont);

    m_closeL = new QLabel(QStringLiteral(" X"), m_barP);
    m_closeL->setToolTip(QStringLiteral("Close"));
    m_closeL->setObjectName(QStringLiteral("closeL"));
    m_closeL->setGeometry(0, 0, twipsToPixels(kCloseSize), twipsToPixels(kCloseSize));
    m_closeL->setFont(captionFont);
    setTextColour(m_closeL, paper);
    makeCloseBox(m_closeL, this);
    setCaptionPressed(false);

    // The first callback recolours the caption while the bar is pressed. The second stores the
    // window's current position, in twips, into m_place. Both the bar and the caption serve as
    // drag handles.
    auto *drag = new CaptionDrag(
        this, CaptionDrag::Press::AnyButton, [this](bool pressed) { setCaptionPressed(pressed); },
        [this] { m_place.placeAt(pixelsToTwips(x()), pixelsToTwips(y())); });
    drag->addHandle(m_barP);
    drag->addHandle(m_captionL);

    setKeyPreview(this, [this](QKeyEvent *event) { return keyPressed(event); });
    nameControls(this);
    setAccessibleRole(this, QAccessible::Window); // a plain widget would read as a filler

    // The default place, until the user has put it somewhere: the top right of the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The window is placed 16 pixels in from the right and top edges of the available area.
        // For an area spanning 0 to 1919 and a window 300 pixels wide, the left edge is 1920 - 300
        // - 16 = 1604 pixels, which is then stored in twips.
        m_place.placeAt(pixelsToTwips(area.right() + 1 - width() - 16), pixelsToTwips(area.top() + 16));
    }
    // Lays out the panels with the texts set by HistoryTicker's constructor. Its timers are off,
    // so nothing moves before load.
    showTicker();
}

void scrollF::setVisible(bool visible)
{
    // Loads only on the first show, so a window that is built but never shown reads neither the
    // settings nor the folder.
    if (visible && !m_loaded)
        load();
    QWidget::setVisible(visible);
}

void scrollF::load()
{
    m_loaded = true;
    // An openedAt set before the first show is kept. Otherwise the clock at loading heads every
    // summary.
    if (!openedAt.isValid())
        openedAt = clock();
    // Restored even without a messages folder, so closing never writes over the place the
    // user chose with the default one.
    const std::optional<int> top = storedEdge(readSetting(setting::HistoryTop));
    const std::optional<int> left = storedEdge(readSetting(setting::HistoryLeft));
    // A missing or unreadable edge keeps the current coordinate. A saved top with no saved left
    // therefore moves the window only up or down.
    const int newLeft = left.value_or(m_place.left());
    const int newTop = top.value_or(m_place.top());
    // The saved place is taken only if the whole window rectangle placed there touches some
    // screen. Otherwise the default place stays.
    if (onSomeScreen(QRect(twipsToPixels(newLeft), twipsToPixels(newTop), width(), height())))
        m_place.placeAt(newLeft, newTop);

    if (!folderHasEntries(folder))
        return; // the panels keep their first texts and stand still
    // Only the names now: each summary is read as it is about to scroll into view.
    const HistoryFolder files(folder, openedAt);
    // The lambda holds its own copy of files, which shares the name list, so the list lives as
    // long as the ticker keeps the callback.
    m_ticker.start(files.count(), [files](qsizetype index) { return files.summary(index); });
    showTicker();
}

void scrollF::showTicker()
{
    // 4620 - 255 = 4365 twips, which is where the bar begins. The panel height of 4000 is more
    // than the window's 3975, so one panel can fill the view.
    const int panelWidth = twipsToPixels(kWidth - kCloseSize);
    const int panelHeight = twipsToPixels(HistoryTicker::kPanelHeight);
    for (int panel : {HistoryTicker::A, HistoryTicker::B}) {
        m_panels[panel]->setGeometry(0, twipsToPixels(m_ticker.panelTop(panel)), panelWidth,
                                     panelHeight);
        m_labels[panel]->setGeometry(0, 0, panelWidth, panelHeight);
        // The text is set only when it differs, so the label is not reset on each of the 80 ticks
        // between wraps.
        if (m_labels[panel]->text() != m_ticker.panelText(panel))
            m_labels[panel]->setText(m_ticker.panelText(panel));
        // A panel between two summaries is blank: a reader would find a line without words.
        leaveUnread(m_panels[panel], m_ticker.panelText(panel).isEmpty());
        QTimer *timer = m_timers[panel];
        // A panel that is switched off, or an interval of 0, stops its timer. A running timer is
        // started again only when Up or Down has changed the interval, and the new interval then
        // takes effect at once.
        if (!m_ticker.ticking(panel))
            timer->stop();
        else if (!timer->isActive() || timer->interval() != m_ticker.interval())
            timer->start(m_ticker.interval());
    }
    // Keeps the bar above the panels that move beneath it.
    m_barP->raise();
}

void scrollF::scrollPanelA()
{
    m_ticker.tick(HistoryTicker::A);
    showTicker();
}

void scrollF::scrollPanelB()
{
    m_ticker.tick(HistoryTicker::B);
    showTicker();
}

bool scrollF::keyPressed(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    // Up shortens the interval by 1 ms and Down lengthens it. At 0, showTicker stops both timers,
    // and the next Down starts them again.
    case Qt::Key_Up:
        m_ticker.faster();
        showTicker();
        return true;
    case Qt::Key_Down:
        m_ticker.slower();
        showTicker();
        return true;
    default:
        return false;
    }
}

void scrollF::setCaptionPressed(bool pressed)
{
    // While pressed, the caption takes the window text colour. At rest it takes ToolTipBase, the
    // same colour as the window's background.
    setTextColour(m_captionL, palette().color(pressed ? QPalette::WindowText : QPalette::ToolTipBase));
}


void scrollF::closeEvent(QCloseEvent *event)
{
    // Only a loaded window saves its place, so a window closed before its first show does not
    // write its default place over the stored one.
    if (m_loaded) {
        // A place that cannot be saved only costs the next ticker its old place.
        static_cast<void>(writeSettings({{setting::HistoryTop, QString::number(topTwips())},
                                         {setting::HistoryLeft, QString::number(leftTwips())}}));
    }
    // The timers are stopped so that no tick arrives while the window, which is deleted on close,
    // is being torn down.
    for (QTimer *timer : m_timers)
        timer->stop();
    QWidget::closeEvent(event);
}

} // namespace mailwick
