#include "transparentF.h"

#include "DialogKeys.h"
#include "ModernLayout.h"
#include "Resources.h"
#include "WindowEffects.h"
#include "companions/CharacterPlacement.h"
#include "companions/animationF.h"
#include "platform/AgentObject.h"
#include "platform/ShellOpen.h"
#include "platform/WindowHook.h"
#include "platform/WindowTag.h"
#include "records/FileTests.h"
#include "records/Folders.h"
#include "windows/Accessibility.h"
#include "windows/CaptionDrag.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"
#include "windows/SummaryBox.h"
#include "windows/Twips.h"
#include "windows/WindowOpeners.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <utility>

namespace mailwick {

namespace {

constexpr int kMoveStep = 40; // Alt+arrow, in twips

// The flat style's design colour, when BackgroundColor says nothing usable.
const QColor kFlatBackground(0xEE, 0xF1, 0xF6);

} // namespace

// ---------------------------------------------------------------------------------------------

transparentF::transparentF(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    initMailwickResources();
    setObjectName(QStringLiteral("transparentF"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // It never becomes the active window: the pointer alone brings the buttons' tool tips.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFixedSize(twipsToPixels(kModernWidthTwips), twipsToPixels(kModernHeightTwips));
    setMouseTracking(true);
    // It fades in from nothing; set before its X window exists, it costs the showing nothing.
    setWindowOpacity(0);
    holdProcess(this);

    buildLabels();
    buildButtons();
    nameForReaders();
    buildBorderLines();

    m_fadeTimer = new QTimer(this);
    m_fadeTimer->setObjectName(QStringLiteral("Timer"));
    m_fadeTimer->setInterval(kFadeIntervalMs);
    connect(m_fadeTimer, &QTimer::timeout, this, &transparentF::fadeTick);
    m_timeOutTimer = new QTimer(this);
    m_timeOutTimer->setObjectName(QStringLiteral("TimerAplikacija"));
    m_timeOutTimer->setInterval(kTimeOutIntervalMs);
    connect(m_timeOutTimer, &QTimer::timeout, this, &transparentF::secondTick);

    m_background = kFlatBackground;
    setKeyPreview(this, [this](QKeyEvent *event) { return handleKey(event); });
}

transparentF::~transparentF()
{
    removeHook(this);
}

// The first show starts the fade in from nothing and puts it on top; what it shows was given
// before.
void transparentF::setVisible(bool visible)
{
    if (visible && m_presented && !m_shown) {
        m_shown = true;
        if (windowOpacity() != 0)
            setOpacity(this, 0);
        m_fadeTimer->start();
        if (m_view.fade.timeOutTimerOn())
            m_timeOutTimer->start();
        setTopmost(this, {kModernHeightTwips, leftTwips(), topTwips(), kModernWidthTwips});
        if (m_closed)
            return;
        // Which side the companions take.
        const QRect screen = screenTwips();
        m_companionSide = beforeMiddle(screen.x(), screen.width(), leftTwips()) ? CompanionSide::Right
                                                                                : CompanionSide::Left;
        showToolTips();
        return;
    }
    QWidget::setVisible(visible);
}

QRect transparentF::screenTwips() const
{
    // The work area of the screen chosen at opening (panels and docks left free): corners,
    // spreading, cascading, the companions' sides and the alarm editor all work on it.
    const QScreen *screen = m_view.screen ? m_view.screen.data() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 960);
    return pixelsRectToTwips(area);
}

// ---------------------------------------------------------------------------------------------
// Position

void transparentF::moveToTwips(int left, int top)
{
    m_place.placeAt(left, top);
    alignAnimationWindow();
}

animationF *transparentF::animation() const
{
    return m_animation;
}

void transparentF::attachAnimation(animationF *window)
{
    m_animation = window;
    alignAnimationWindow();
    window->show();
}

void transparentF::alignAnimationWindow()
{
    if (!m_animation || m_companionSide == CompanionSide::None)
        return;
    const FramePicture *first = m_animation->AnimatedGIF.value(0);
    if (!first)
        return;
    const int width = first->widthTwips() + 120;
    const int height = first->heightTwips() + 120;
    // Placed by its new width, so that the gap stays 240 twips from the first move on.
    const int left = m_companionSide == CompanionSide::Left ? leftTwips() - width - 240
                                                            : leftTwips() + kModernWidthTwips + 240;
    placeWindow(m_animation, twipsRectToPixels(left, topTwips(), width, height));
}

void transparentF::startCharacter()
{
    const CharacterPlacement place =
        characterPlacement(leftTwips(), topTwips(), kModernWidthTwips, screenTwips());
    m_companionSide = CompanionSide(place.direction);
    CharacterCall call;
    call.DatMSCharacter = m_view.characterPath;
    call.strOd = m_view.sender.shown;
    call.strZa = m_view.recipients.shown;
    call.strPredmet = m_view.subject.shown;
    call.strDatum = m_view.date;
    call.intLevo = place.left;
    call.intVrh = place.top;
    call.intDirekcija = place.direction;
    callClassAgent(call);
}

// ---------------------------------------------------------------------------------------------
// Timers

void transparentF::fadeTick()
{
    const ModernFade::Step step = m_view.fade.tick();
    setOpacity(this, step.alpha);
    if (!m_view.fade.fadeTimerOn())
        m_fadeTimer->stop();
    // Nobody read it: it stays for the report and the ticker, as Hide keeps it.
    if (step.close)
        finish(CloseReason::TimeOut);
}

void transparentF::secondTick()
{
    m_view.fade.secondTick();
    if (m_view.fade.fadeTimerOn() && !m_fadeTimer->isActive())
        m_fadeTimer->start();
}

// ---------------------------------------------------------------------------------------------
// Actions

void transparentF::finish(CloseReason reason)
{
    if (m_closed)
        return;
    m_reason = reason;
    close();
}

void transparentF::closeDialog()
{
    close();
}

void transparentF::hideDialog()
{
    // A take-over that failed at opening (a full disk, a name too long) is tried again; a
    // message that still cannot be kept is not dropped without a word.
    if (m_keep && !m_keep()) {
        const QPointer<transparentF> self(this);
        tellNotKept();
        if (!self)
            return;
    }
    finish(CloseReason::Hide);
}

void transparentF::tellNotKept()
{
    // No time-out while the user reads it.
    m_fadeTimer->stop();
    m_timeOutTimer->stop();
    setOpacity(this, m_view.fade.alphaMax());
    // Not owned by the dialog, which the report may close meanwhile.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Mailwick"),
                    QStringLiteral("This message could not be added to the report: it could "
                                   "not be copied into the messages folder\n%1\n(the disk "
                                   "may be full, or the message file extension setting too "
                                   "long for a file name).\n\nThe message file is still at:\n%2")
                        .arg(QDir::toNativeSeparators(messagesFolder()),
                             QDir::toNativeSeparators(m_view.messagePath)),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("notKeptBox"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void transparentF::openMessage()
{
    const auto open = [](const QString &path) {
        if (shellOpen(fileSystemPath(path)))
            return;
        // Not owned by the dialog: it may time out while the user reads this.
        showSummaryBox(QStringLiteral("notOpenedBox"), QMessageBox::Information,
                       QStringLiteral("No program on this desktop opens this message.\n\nThe message file is:\n%1")
                           .arg(QDir::toNativeSeparators(path)),
                       false);
    };
    if (m_view.wholeMessage)
        m_view.wholeMessage(m_view.messagePath, open);
    else
        open(m_view.messagePath);
}

void transparentF::showReport(bool restore)
{
    if (!windowOpeners().report)
        return;
    windowOpeners().report();
    if (!restore)
        return;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("reportF") && w->isMinimized())
            w->showNormal();
}

void transparentF::showOptions()
{
    if (windowOpeners().options)
        windowOpeners().options();
}

void transparentF::openAlarmEditor()
{
    // The file may have gone since (dismissed elsewhere): asked at the moment of the action.
    if (!fileExists(m_view.messagePath) || !windowOpeners().alarmEditor)
        return;
    QWidget *editor = windowOpeners().alarmEditor(m_view.messagePath, this);
    if (!editor)
        return;
    // Closed with the message when the report dismisses it.
    setWindowTag(editor, m_view.messagePath);
    const QSize size = editor->frameGeometry().size();
    const EditorPlacement place = alarmEditorPlacement(
        leftTwips(), topTwips(), kModernWidthTwips, kModernHeightTwips,
        pixelsToTwips(size.width()), pixelsToTwips(size.height()), screenTwips());
    placeWindow(editor, QPoint(twipsToPixels(place.left), twipsToPixels(place.top)));
    if (QWidget *arrow = editor->findChild<QWidget *>(place.arrow))
        arrow->show();
    editor->show();
}

void transparentF::tintWithRandomColour()
{
    const double r = QRandomGenerator::global()->generateDouble();
    const auto number = quint32(r * 12999999 + 2);
    const QImage tinted = glassTint(this, tintColor(number));
    if (!tinted.isNull()) {
        m_tint = tinted;
        update();
    }
}

void transparentF::markRead()
{
    if (!m_view.markRead || m_closed)
        return;
    const QPointer<transparentF> self(this);
    QString problem;
    const bool marked = m_view.markRead(&problem);
    if (!self)
        return;
    if (marked) {
        finish(CloseReason::MarkedRead);
        return;
    }
    // Not owned by the dialog: it may time out while the user reads this.
    showSummaryBox(QStringLiteral("notMarkedBox"), QMessageBox::Warning,
                   QStringLiteral("This message could not be marked as read: %1.").arg(problem), false);
}

void transparentF::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_view.markRead || m_closed) {
        event->ignore();
        return;
    }
    // The time-out waits while the menu is open: the pointer on the menu has left the dialog.
    m_fadeTimer->stop();
    m_timeOutTimer->stop();
    const QPointer<transparentF> self(this);
    QMenu menu;
    menu.setObjectName(QStringLiteral("dialogMenu"));
    QAction *mark = menu.addAction(QStringLiteral("&Mark as Read"));
    mark->setObjectName(QStringLiteral("markReadAction"));
    mark->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M)); // shown; the dialog's keys carry it out
    mark->setShortcutContext(Qt::WidgetShortcut);
    QAction *chosen = menu.exec(event->globalPos());
    if (!self || m_closed)
        return;
    if (chosen == mark) {
        markRead();
        return;
    }
    if (m_view.fade.timeOutTimerOn())
        m_timeOutTimer->start();
    if (m_view.fade.fadeTimerOn())
        m_fadeTimer->start();
}

bool transparentF::handleKey(QKeyEvent *event)
{
    if (const std::optional<QPoint> step = altArrowStep(event, kMoveStep)) {
        moveToTwips(leftTwips() + step->x(), topTwips() + step->y());
        return true;
    }
    const std::optional<DialogCommand> command = dialogKey(event->key(), event->modifiers());
    if (!command)
        return false;
    switch (*command) {
    case DialogCommand::About:
        if (windowOpeners().about)
            windowOpeners().about();
        break;
    case DialogCommand::Character: startCharacter(); break;
    case DialogCommand::Close: closeDialog(); break;
    case DialogCommand::Hide: hideDialog(); break;
    case DialogCommand::Report: showReport(false); break;
    case DialogCommand::Options: showOptions(); break;
    case DialogCommand::AlarmEditor: openAlarmEditor(); break;
    case DialogCommand::MarkRead:
        if (!m_view.markRead)
            return false;
        markRead();
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Closing

void transparentF::closeEvent(QCloseEvent *event)
{
    // Never shown (a window kept ready, closed as the program ends): it has no place to keep
    // and no message to drop.
    if (m_closed || !m_shown) {
        event->accept();
        return;
    }
    m_closed = true;
    m_fadeTimer->stop();
    m_timeOutTimer->stop();
    if (m_animation)
        m_animation->close();
    emit finished(m_reason);
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Drawing and the pointer

void transparentF::paintEvent(QPaintEvent *)
{

    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (!m_tint.isNull())
        painter.drawImage(0, 0, m_tint);
    else if (m_view.style == ModernStyle::Beveled && !m_view.backgroundPicture.isNull())
        painter.drawPixmap(0, 0, m_view.backgroundPicture);
}

void transparentF::setButtonsNormal()
{
    for (PictureButton *button : m_buttons)
        if (button->pictureState() != ButtonState::Normal)
            button->showPicture(ButtonState::Normal);
}

// The pointer on the dialog (its children included) holds the time-out; a fading dialog comes
// back.
void transparentF::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!m_view.pauseOnHover || m_closed)
        return;
    m_view.fade.pointerEntered();
    if (m_view.fade.fadeTimerOn() && !m_fadeTimer->isActive())
        m_fadeTimer->start();
}

void transparentF::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_view.fade.pointerLeft();
}

void transparentF::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        setButtonsNormal();
}

bool transparentF::eventFilter(QObject *watched, QEvent *event)
{
    auto *object = qobject_cast<QWidget *>(watched);
    if (!object || object->parentWidget() != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        // Over the subject the pointer becomes a hand for the rest of the dialog's life.
        if (object == m_subjectL && !m_urlCursor && !m_view.messagePath.isEmpty()) {
            m_urlCursor = true;
            const QPixmap hand(QStringLiteral(":/cursors/URL.png"));
            setCursor(hand.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(hand, 5, 0));
        }
        return true;
    case QEvent::MouseButtonPress:
        return true;
    case QEvent::MouseButtonRelease: {
        const bool clicked = !m_drag->dragged()
                             && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                             && object->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
        // A press that dragged the dialog is not a click on the subject.
        if (clicked && object == m_subjectL && fileExists(m_view.messagePath))
            openMessage();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace mailwick
