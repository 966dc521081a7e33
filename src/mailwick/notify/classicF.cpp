/*
 * The plain mail window: a picture, a plain-text label and an OK button laid out in twips. The
 * constructor builds the children, the key preview and the accessible roles; present() then fills
 * in the text and sizes everything through classicLayout. Showing it pushes the frame back into
 * the screen's work area, raises it and announces the text. Its position lives in a TwipsPlace so
 * Alt+arrow moves add up exactly. Mark as Read, offered only when the view carries the callback,
 * comes from the context menu or Alt+M and either closes the window or shows a warning box.
 */
#include "classicF.h"

#include "ClassicText.h"
#include "NotificationPlace.h"
#include "WindowEffects.h"
#include "Resources.h"
#include "platform/WindowHook.h"
#include "platform/WindowSystem.h"
#include "windows/Accessibility.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"
#include "windows/SummaryBox.h"
#include "windows/Twips.h"

#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

namespace mailwick {

classicF::classicF(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
{
    initMailwickResources();
    setObjectName(QStringLiteral("classicF"));
    // Closing deletes the window, which is why markRead and contextMenuEvent hold a QPointer
    // across calls that may close it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Mail arrives while the user types elsewhere: the keys stay there until the user turns
    // to this window (a click, the window manager's switch key).
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Inactive as it opens: the picture's tool tip shows to the pointer all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    holdProcess(this);

    m_slikaI = new QLabel(this);
    m_slikaI->setObjectName(QStringLiteral("slikaI"));
    m_slikaI->setPixmap(QPixmap(QStringLiteral(":/pictures/mail.png")));
    m_slikaI->setGeometry(twipsToPixels(240), twipsToPixels(240), 32, 32);

    m_informacijeL = new QLabel(this);
    m_informacijeL->setObjectName(QStringLiteral("informacijeL"));
    // Plain text, so a sender or subject holding markup shows as typed.
    m_informacijeL->setTextFormat(Qt::PlainText);

    m_okD = new QPushButton(QStringLiteral("&OK"), this);
    m_okD->setObjectName(QStringLiteral("okD"));
    m_okD->setDefault(true);
    connect(m_okD, &QPushButton::clicked, this, &QWidget::close);

    // The OK button has the focus and would take the arrow keys and Return itself.
    setKeyPreview(this, [this](QKeyEvent *event) { return windowKey(event); });
    setAccessibleRole(this, QAccessible::AlertMessage);
    // The alert's name is the message: a reader that also read the label would say it twice.
    leaveUnread(m_informacijeL);
    setAccessibleRole(m_slikaI, QAccessible::Graphic);
    m_slikaI->setAccessibleName(QStringLiteral("Mail"));
}

classicF::~classicF()
{
    releaseNotificationPlace(this);
    removeHook(this);
}

void classicF::setVisible(bool visible)
{
    // The base show comes first: only then does frameGeometry include the frame that
    // keepFrameOnScreen measures.
    QWidget::setVisible(visible);
    if (visible) {
        keepFrameOnScreen();
        // Later mail may open over it: this one keeps its own picture under it.
        keepPictureWhenCovered(this);
        raiseToTop(this);
        // Lines are joined by blanks and runs of blanks collapsed: "From: A\n\nSubject: B" is
        // announced as "From: A Subject: B".
        announce(this, m_information.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                           .join(QStringLiteral(" ")).simplified());
    }
}

void classicF::present(ClassicView view)
{
    m_view = std::move(view);
    setWindowTitle(QStringLiteral("You've got mail!"));
    m_slikaI->setToolTip(QStringLiteral("You have new mail!"));
    installHook(this);

    m_information = classicInformation(m_view.sender, m_view.recipients, m_view.subject, m_view.date);
    m_informacijeL->setText(m_information);
    // adjustSize gives the label its natural pixel size, which is converted to twips for
    // classicLayout; its label position, button rectangle and window size are converted back to
    // pixels.
    m_informacijeL->adjustSize();
    const ClassicLayout layout =
        classicLayout(pixelsToTwips(m_informacijeL->width()), pixelsToTwips(m_informacijeL->height()));
    m_informacijeL->move(twipsToPixels(layout.label.left), twipsToPixels(layout.label.top));
    m_okD->setGeometry(twipsToPixels(layout.button.left), twipsToPixels(layout.button.top),
                       twipsToPixels(layout.button.width), twipsToPixels(layout.button.height));
    setFixedSize(twipsToPixels(layout.windowWidth), twipsToPixels(layout.windowHeight));
}

QRect classicF::screenTwips() const
{
    const QScreen *screen = m_view.screen ? m_view.screen.data() : QGuiApplication::primaryScreen();
    // Without any screen a 1280 by 960 pixel area stands in as the work area.
    return pixelsRectToTwips(screen ? screen->availableGeometry() : QRect(0, 0, 1280, 960));
}

void classicF::keepFrameOnScreen()
{
    // Placed by its inner size before the frame was known: the frame must not stick out.
    const QScreen *screen = m_view.screen ? m_view.screen.data() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // Right edge 1949 against a work area ending at 1919 gives min(0, -30) = -30 and, with the
    // left edge inside, dx = -30: the window moves 30 pixels left.
    const int dx = qMin(0, room.right() - frame.right()) + qMax(0, room.left() - frame.left());
    const int dy = qMin(0, room.bottom() - frame.bottom()) + qMax(0, room.top() - frame.top());
    if (dx != 0 || dy != 0)
        move(pos() + QPoint(dx, dy));
}

void classicF::placeAtTwips(int left, int top)
{
    m_place.placeAt(left, top);
}

void classicF::moveByTwips(int dx, int dy)
{
    m_place.moveBy(dx, dy);
}

void classicF::markRead()
{
    if (!m_view.markRead)
        return;
    // The callback may close and so delete this window; self tells whether it is still there
    // afterwards.
    const QPointer<classicF> self(this);
    QString problem;
    const bool marked = m_view.markRead(&problem);
    if (!self)
        return;
    if (marked) {
        close();
        return;
    }
    showSummaryBox(QStringLiteral("notMarkedBox"), QMessageBox::Warning,
                   QStringLiteral("This message could not be marked as read: %1.").arg(problem), false);
}

void classicF::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_view.markRead) {
        // Ignored, the event goes on to the parent instead of opening an empty menu.
        event->ignore();
        return;
    }
    const QPointer<classicF> self(this);
    QMenu menu;
    menu.setObjectName(QStringLiteral("dialogMenu"));
    QAction *mark = menu.addAction(QStringLiteral("&Mark as Read"));
    mark->setObjectName(QStringLiteral("markReadAction"));
    mark->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M)); // shown; the window's keys carry it out
    mark->setShortcutContext(Qt::WidgetShortcut);
    // exec runs its own event loop, during which the window may be closed and deleted, so self is
    // checked before markRead.
    if (menu.exec(event->globalPos()) == mark && self)
        markRead();
}

bool classicF::windowKey(const QKeyEvent *event)
{
    constexpr int kStep = 40;
    // Alt+arrow is checked before the modifier test below, which would otherwise turn it away.
    if (const std::optional<QPoint> step = altArrowStep(event, kStep)) {
        moveByTwips(step->x(), step->y());
        return true;
    }
    // The keypad flag is removed so that Enter on the keypad counts as an unmodified key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (m_view.markRead && event->key() == Qt::Key_M && (modifiers & Qt::AltModifier)) {
        markRead();
        return true;
    }
    // Any other modifier leaves the key to the child that has the focus.
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // click() emits clicked, which closes the window exactly as pressing OK does.
        m_okD->click();
        return true;
    default:
        return false;
    }
}

} // namespace mailwick
