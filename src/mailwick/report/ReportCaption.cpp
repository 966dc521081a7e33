// The report's own caption bar: its title, the minimize, maximize, restore and close labels,
// dragging by it, and the window states they put the window in.
#include "reportF.h"

#include "windows/CaptionDrag.h"
#include "windows/Twips.h"

#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QTreeView>

namespace mailwick {

void reportF::buildCaptionBar()
{
    // The bar uses the Dark background role and gets its own auto-filled background behind the
    // caption and the labels.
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
        // The filter is this window, so presses and releases on each label reach
        // reportF::eventFilter.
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
            // On press, the colours change and the place at the start of the drag is recorded. On
            // release, focus goes back to the list.
            paintCaption(pressed);
            if (pressed)
                m_dragStart = m_rect;
            else
                m_Lista->setFocus();
        },
        {});
    // Dragging moves the window only in the normal state, never when it is maximized or minimized.
    drag->setMovable([this] { return m_state == ReportWindowState::Normal; });
    drag->setMoveBy([this](QPoint offset) {
        // Each move starts from the place at the start of the drag plus the whole offset in twips,
        // so rounding does not build up over many moves.
        TwipsRect r = m_dragStart;
        r.left += pixelsToTwips(offset.x());
        r.top += pixelsToTwips(offset.y());
        placeTwips(r);
    });
    drag->addHandle(m_barP);
    drag->addHandle(m_captionL);
    // The bar starts with the colours of an unpressed bar.
    paintCaption(false);
}

void reportF::paintCaption(bool pressed)
{
    QPalette palette = m_barP->palette();
    // Pressed text uses the palette's WindowText colour, and unpressed text the ToolTipBase
    // colour.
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
    // Events on anything other than the four window labels pass on unchanged.
    if (!onLabel)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press only draws a box and consumes the event. The action happens on release, which
        // also clears the box.
        static_cast<QLabel *>(watched)->setFrameStyle(QFrame::Box | QFrame::Plain);
        return true;
    case QEvent::MouseButtonRelease: {
        auto *label = static_cast<QLabel *>(watched);
        label->setFrameStyle(QFrame::NoFrame);
        if (label == m_minimizeL) {
            minimizeWindow();
        } else if (label == m_maximizeL) {
            maximizeWindow();
            // The step buttons are disabled while maximized and enabled again on restore.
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
    // Only window state changes update m_state. Leaving minimized returns it to Normal, and
    // otherwise a Normal or Maximized state is kept.
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Changes made by the window manager; without one, the platform may drop a maximized
    // state it never saw confirmed, and the window keeps the state it was given.
    if (windowState() & Qt::WindowMinimized)
        m_state = ReportWindowState::Minimized;
    else if (windowState() & Qt::WindowMaximized)
        m_state = ReportWindowState::Maximized;
    else if (m_state == ReportWindowState::Minimized)
        m_state = ReportWindowState::Normal;
}

void reportF::minimizeWindow()
{
    m_state = ReportWindowState::Minimized;
    // The maximized flag is cleared while the minimized flag is added.
    setWindowState((windowState() & ~(Qt::WindowMaximized)) | Qt::WindowMinimized);
}

void reportF::restoreWindow()
{
    m_state = ReportWindowState::Normal;
    setWindowState(Qt::WindowNoState);
    // Goes back to the stored place in twips once the window state is cleared.
    placeTwips(m_rect);
}

void reportF::maximizeWindow()
{
    m_state = ReportWindowState::Maximized;
    setWindowState(Qt::WindowMaximized);
    // The screen can be null, in which case the geometry is left to the window state.
    if (const QScreen *screen = this->screen())
        setGeometry(screen->geometry()); // no window manager needed to fill the screen
}

} // namespace mailwick
