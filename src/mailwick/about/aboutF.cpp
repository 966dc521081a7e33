/*
 * Builds and runs the frameless about window: a caption bar to drag it by and close it, a looping
 * picture, the identity list from aboutList, and two buttons for the release notes and the home
 * page. The constructor builds the parts, fills the list, grows the window to fit it and centres
 * it on the primary screen. A 200 ms timer steps m_frame through the kFrames pixmaps in m_mesecI.
 * The position lives in m_place, in twips, and centring, drags and Alt+arrow steps all go through
 * it.
 */
#include "aboutF.h"

#include "AboutList.h"
#include "ReleaseNotes.h"
#include "Resources.h"
#include "records/Folders.h"
#include "windows/CaptionDrag.h"
#include "windows/Accessibility.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"
#include "windows/Twips.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QFontMetrics>
#include <QListWidget>
#include <QStyle>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace mailwick {

namespace {

// Sizes and positions here are in twips and are turned into pixels by twipsToPixels; kStep is the
// twips one Alt+arrow press moves.
constexpr int kWidth = 4215;
constexpr int kHeight = 3615;
constexpr int kBarHeight = 255;
constexpr int kStep = 40;

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

aboutF::aboutF(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    initMailwickResources();
    setObjectName(QStringLiteral("aboutF"));
    // Closing, as Escape does, also deletes the window, so no pointer to it may be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Mailwick"));
    setFixedSize(twipsToPixels(kWidth), twipsToPixels(kHeight));
    holdProcess(this);
    const QString about = QStringLiteral("About Mailwick");

    buildCaptionBar(about);

    m_pozadinaP = new QLabel(this);
    m_pozadinaP->setObjectName(QStringLiteral("pozadinaP"));
    m_pozadinaP->setGeometry(twipsRectToPixels(120, 480, 600, 600));
    m_pozadinaP->setAlignment(Qt::AlignCenter);
    // Each frame is loaded once here; showFrame only swaps the pixmap shown.
    for (int i = 0; i < kFrames; ++i)
        m_mesecI[i] = QPixmap(QStringLiteral(":/pictures/about/mesec%1.png").arg(i));

    m_Lista = new QListWidget(this);
    m_Lista->setObjectName(QStringLiteral("Lista"));
    m_Lista->setGeometry(twipsRectToPixels(840, 480, kWidth - 840 - 120, 1800));
    m_Lista->setToolTip(about);

    buildWebButtons();

    m_Timer = new QTimer(this);
    m_Timer->setObjectName(QStringLiteral("Timer"));
    connect(m_Timer, &QTimer::timeout, this, &aboutF::nextMoonFrame);

    setKeyPreview(this, [this](QKeyEvent *event) { return keyPressed(event); });
    nameControls(this);
    setAccessibleRole(this, QAccessible::Window); // a plain widget would read as a filler

    // Load.
    m_Timer->start(200);
    // The list must be filled before fitListHeight measures its rows, and the height must be
    // settled before centring reads height(). showFrame shows frame 0 at once rather than after
    // the first tick.
    fillList(aboutList(QCoreApplication::applicationFilePath(), programFolder()));
    fitListHeight();
    showFrame();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Centring is done in pixels: a 1920-pixel-wide screen at x 0 and a 400-pixel window give
        // a left edge of 760, which is then turned into twips for m_place.
        const QRect area = screen->geometry();
        placeAtTwips(pixelsToTwips(area.x() + (area.width() - width()) / 2),
                     pixelsToTwips(area.y() + (area.height() - height()) / 2));
    }
}

// The bar with the caption and the close box; the caption moves the window.
void aboutF::buildCaptionBar(const QString &about)
{
    m_barP = new QWidget(this);
    m_barP->setObjectName(QStringLiteral("barP"));
    m_barP->setGeometry(twipsRectToPixels(0, 0, kWidth, kBarHeight));
    m_barP->setToolTip(about);
    {
        QPalette p = m_barP->palette();
        // The bar takes the active highlight colour as its background; autoFill is needed for a
        // child widget to paint it.
        p.setColor(QPalette::Window, palette().color(QPalette::Active, QPalette::Highlight));
        m_barP->setPalette(p);
        m_barP->setAutoFillBackground(true);
    }
    QFont barFont = font();
    barFont.setBold(true);

    m_captionL = new QLabel(QStringLiteral("a b o u t"), m_barP);
    m_captionL->setObjectName(QStringLiteral("captionL"));
    m_captionL->setGeometry(twipsRectToPixels(120, 0, 2400, kBarHeight));
    m_captionL->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_captionL->setFont(barFont);
    m_captionL->setToolTip(about);

    m_closeL = new QLabel(QStringLiteral("X"), m_barP);
    m_closeL->setObjectName(QStringLiteral("closeL"));
    m_closeL->setGeometry(twipsRectToPixels(kWidth - kBarHeight, 0, kBarHeight, kBarHeight));
    m_closeL->setAlignment(Qt::AlignCenter);
    m_closeL->setFont(barFont);
    m_closeL->setToolTip(QStringLiteral("Close"));
    setTextColour(m_closeL, palette().color(QPalette::ToolTipBase));
    makeCloseBox(m_closeL, this);
    // Gives the caption its unpressed colour from the start, before any drag has happened.
    setCaptionPressed(false);

    // The first callback recolours the caption while it is pressed. The second copies the window's
    // pixel position into m_place, so that twips moves made after a drag start from where the
    // window now is.
    auto *drag = new CaptionDrag(
        this, CaptionDrag::Press::LeftButton, [this](bool pressed) { setCaptionPressed(pressed); },
        [this] { placeAtTwips(pixelsToTwips(x()), pixelsToTwips(y())); });
    drag->addHandle(m_barP);
    drag->addHandle(m_captionL);
}

// The frame of the buttons that open pages on the Internet.
void aboutF::buildWebButtons()
{
    m_FrameWeb = new QGroupBox(QStringLiteral("On the Internet"), this);
    m_FrameWeb->setObjectName(QStringLiteral("FrameWeb"));
    m_FrameWeb->setGeometry(twipsRectToPixels(120, 2400, kWidth - 240, 1095));
    m_releaseD = new QPushButton(QStringLiteral("&release notes"), m_FrameWeb);
    m_releaseD->setObjectName(QStringLiteral("releaseD"));
    m_releaseD->setGeometry(twipsRectToPixels(120, 390, 1800, 510));
    m_donationsD = new QPushButton(QStringLiteral("&donations (web)"), m_FrameWeb);
    m_donationsD->setObjectName(QStringLiteral("donationsD"));
    m_donationsD->setGeometry(twipsRectToPixels(2055, 390, 1800, 510));
    // The buttons lose their top and left edge.
    for (QPushButton *button : {m_releaseD, m_donationsD})
        button->setMask(QRect(3, 3, button->width() - 3, button->height() - 3));
    connect(m_releaseD, &QPushButton::clicked, this, &aboutF::openReleaseNotes);
    connect(m_donationsD, &QPushButton::clicked, this, &aboutF::openHomePage);
}

void aboutF::nextMoonFrame()
{
    // Wraps after the last frame: with 8 frames, frame 7 is followed by 0.
    m_frame = (m_frame + 1) % kFrames;
    showFrame();
}

void aboutF::showFrame()
{
    m_pozadinaP->setPixmap(m_mesecI[m_frame]);
}

void aboutF::openReleaseNotes()
{
    const QString path = releaseNotesPath();
    // Nothing opens when the file is not there and could not be written.
    if (ensureReleaseNotes(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void aboutF::openHomePage()
{
    QDesktopServices::openUrl(homePageUrl());
}

bool aboutF::keyPressed(QKeyEvent *event)
{
    // Returns true only for the keys it handles: an Alt+arrow step, moved in twips, and Escape.
    if (const std::optional<QPoint> step = altArrowStep(event, kStep)) {
        moveByTwips(step->x(), step->y());
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

void aboutF::setCaptionPressed(bool pressed)
{
    setTextColour(m_captionL, palette().color(pressed ? QPalette::WindowText : QPalette::ToolTipBase));
}

// Each line wrapped to the list's width, so that it reads whole without scrolling sideways;
// a screen reader gets it as one line.
void aboutF::fillList(const QStringList &lines)
{
    // The text width is the list's width less both frame edges, a scroll bar's width, the focus
    // frame margins and two more pixels, so that wrapped lines still fit when a scroll bar
    // appears.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_Lista) + 1);
    const int width = m_Lista->width() - 2 * m_Lista->frameWidth()
        - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_Lista) - margin - 2;
    const QFontMetrics metrics(m_Lista->font());
    for (const QString &line : lines) {
        auto *item = new QListWidgetItem(
            wrapAboutLine(line, width, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); })
                .join(QLatin1Char('\n')),
            m_Lista);
        // The item shows the wrapped pieces joined by line breaks, giving one item per identity
        // line.
        item->setData(Qt::AccessibleTextRole, line);
    }
}

// The window grows by what the list's lines need beyond its height, within the screen, so that
// the whole list reads without scrolling.
void aboutF::fitListHeight()
{
    // The needed height is both frame edges plus each row's hint. Example: rows of 300 pixels in
    // all, a 1-pixel frame and a 250-pixel list give an extra of 52, so the list grows by 52, the
    // button frame moves down by 52 and the window grows by 52.
    int needed = 2 * m_Lista->frameWidth();
    for (int row = 0; row < m_Lista->count(); ++row)
        needed += m_Lista->sizeHintForRow(row);
    int extra = needed - m_Lista->height();
    // The growth is capped so the window stays no taller than the screen's available height; when
    // the window is already that tall or the rows fit, nothing changes.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        extra = std::min(extra, screen->availableGeometry().height() - height());
    if (extra <= 0)
        return;
    m_Lista->resize(m_Lista->width(), m_Lista->height() + extra);
    m_FrameWeb->move(m_FrameWeb->x(), m_FrameWeb->y() + extra);
    setFixedSize(width(), height() + extra);
}

int aboutF::leftTwips() const
{
    // The position queries and moves only pass through to m_place.
    return m_place.left();
}

int aboutF::topTwips() const
{
    return m_place.top();
}

void aboutF::placeAtTwips(int left, int top)
{
    m_place.placeAt(left, top);
}

void aboutF::moveByTwips(int dx, int dy)
{
    m_place.moveBy(dx, dy);
}

} // namespace mailwick
