#include "transparentF.h"

#include "DialogKeys.h"
#include "DialogScreen.h"
#include "ModernLayout.h"
#include "NotificationPlace.h"
#include "Placement.h"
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
#include "records/MessageFiles.h"
#include "records/MessageRemoval.h"
#include "settings/Settings.h"
#include "windows/Accessibility.h"
#include "windows/CaptionDrag.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"
#include "windows/SummaryBox.h"
#include "windows/Twips.h"
#include "windows/WindowOpeners.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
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
const QColor kBorderColour(0x40, 0x40, 0x40);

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
    holdProcess(this);

    QFont labelFont(QStringLiteral("Sans Serif"));
    labelFont.setStyleHint(QFont::SansSerif);
    labelFont.setPointSize(8);

    auto makeLabel = [&](const char *name, int top) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText); // mail text is never markup
        label->setFont(labelFont);
        label->setGeometry(pixels({720, top, 3855, kLabelHeight}));
        label->setMouseTracking(true);
        label->installEventFilter(this);
        return label;
    };
    m_senderL = makeLabel("senderL", kLabelTops[0]);
    m_subjectL = makeLabel("subjectL", kLabelTops[1]);
    m_recipientsL = makeLabel("recipientsL", kLabelTops[2]);

    m_slikaI = new QLabel(this);
    m_slikaI->setObjectName(QStringLiteral("slikaI"));
    m_slikaI->setGeometry(pixels(kSlikaI));
    m_slikaI->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_slikaI->setMouseTracking(true);
    m_slikaI->installEventFilter(this);

    // Dragged from anywhere but its buttons; the place is kept in twips, and a release that
    // ends a drag is no click on the subject.
    m_drag = new CaptionDrag(
        this, CaptionDrag::Press::LeftButton,
        [this](bool pressed) {
            if (pressed)
                m_dragStartPos = QPoint(leftTwips(), topTwips());
        },
        {});
    m_drag->setMoveBy([this](QPoint offset) {
        moveToTwips(m_dragStartPos.x() + pixelsToTwips(offset.x()), m_dragStartPos.y() + pixelsToTwips(offset.y()));
    });
    m_drag->passReleases(true);
    for (QWidget *handle : {static_cast<QWidget *>(this), static_cast<QWidget *>(m_senderL), static_cast<QWidget *>(m_subjectL),
                            static_cast<QWidget *>(m_recipientsL), static_cast<QWidget *>(m_slikaI)})
        m_drag->addHandle(handle);

    auto makeButton = [&](const char *name, const char *word, int left, int top) {
        auto *button = new PictureButton(QLatin1String(word), this);
        button->setObjectName(QLatin1String(name));
        button->placePicture(pixels({left, top, 105, 105}));
        m_buttons.append(button);
        return button;
    };
    m_closeP = makeButton("closeP", "CLOSE", 4680, 120);
    m_hideP = makeButton("hideP", "HIDE", 4680, 360);
    m_reportP = makeButton("reportP", "REPORT", 4680, 600);
    m_optionsP = makeButton("optionsP", "OPTIONS", 4680, 840);
    m_animateP = makeButton("animateP", "ANIMATE", 4440, 120);
    m_taskP = makeButton("taskP", "TASKS", 360, 120);
    m_colorsP = makeButton("colorsP", "COLORS", 120, 120);
    // A target never reaches into the sender's line: above it, it gives way upwards.
    const QRect firstLine = m_senderL->geometry();
    for (PictureButton *button : m_buttons) {
        QRect target = button->geometry();
        if (target.intersects(firstLine) && button->pictureRect().bottom() < firstLine.top()) {
            target.moveBottom(firstLine.top() - 1);
            button->setGeometry(target);
        }
    }
    connect(m_closeP, &PictureButton::released, this, &transparentF::closeDialog);
    connect(m_hideP, &PictureButton::released, this, &transparentF::hideDialog);
    connect(m_reportP, &PictureButton::released, this, [this] { showReport(true); });
    connect(m_optionsP, &PictureButton::released, this, &transparentF::showOptions);
    connect(m_animateP, &PictureButton::released, this, &transparentF::StartCharacter);
    connect(m_taskP, &PictureButton::released, this, &transparentF::openAlarmEditor);
    connect(m_colorsP, &PictureButton::released, this, &transparentF::tintWithRandomColour);
    // A screen reader presses them as the pointer does.
    for (PictureButton *button : m_buttons)
        makePressable(button, [button] { emit button->released(); });
    setAccessibleRole(this, QAccessible::Notification);
    // The tool tips keep their playful texts; a reader is told what each does.
    const std::pair<PictureButton *, const char *> spoken[] = {
        {m_closeP, "Close"}, {m_hideP, "Hide, keep in the report"}, {m_reportP, "View report"},
        {m_optionsP, "Options"}, {m_animateP, "Animate"}, {m_taskP, "Set a reminder"},
        {m_colorsP, "Colours"}};
    for (const auto &[button, name] : spoken)
        button->setAccessibleName(QLatin1String(name));
    setAccessibleRole(m_slikaI, QAccessible::Graphic);
    m_slikaI->setAccessibleName(QStringLiteral("Sender's picture"));
    // The window's name and description say sender, subject and recipients: a reader that
    // also read these labels would say each twice.
    for (QLabel *label : {m_senderL, m_subjectL, m_recipientsL})
        leaveUnread(label);

    const char *lineNames[4] = {"LinijaLevo", "LinijaDesno", "LinijaGore", "LinijaDole"};
    for (int i = 0; i < 4; ++i) {
        auto *line = new QWidget(this);
        line->setObjectName(QLatin1String(lineNames[i]));
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, kBorderColour);
        line->setPalette(palette);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_lines[i] = line;
    }

    m_Timer = new QTimer(this);
    m_Timer->setObjectName(QStringLiteral("Timer"));
    connect(m_Timer, &QTimer::timeout, this, &transparentF::Timer_Timer);
    m_TimerAplikacija = new QTimer(this);
    m_TimerAplikacija->setObjectName(QStringLiteral("TimerAplikacija"));
    connect(m_TimerAplikacija, &QTimer::timeout, this, &transparentF::TimerAplikacija_Timer);

    m_background = kFlatBackground;
    setKeyPreview(this, [this](QKeyEvent *event) { return handleKey(event); });
}

transparentF::~transparentF()
{
    RemoveHook(this);
}

void transparentF::setVisible(bool visible)
{
    if (visible && !m_loaded) {
        m_loaded = true;
        openingSequence(); // shows the window on the way
        if (m_closed)
            return;
        openingAfterShow();
        return;
    }
    QWidget::setVisible(visible);
}

QRect transparentF::screenTwips() const
{
    // The work area of the screen chosen at opening (panels and docks left free): corners,
    // spreading, cascading, the companions' sides and the alarm editor all work on it.
    const QScreen *screen = m_screen ? m_screen.data() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 960);
    return pixelsRectToTwips(area);
}

// ---------------------------------------------------------------------------------------------
// Position

void transparentF::moveToTwips(int left, int top)
{
    m_place.placeAt(left, top);
    AlignAnimationWindow();
}

void transparentF::AlignAnimationWindow()
{
    if (!animationShown || !animationWindow || (companionSide != 1 && companionSide != 2))
        return;
    const FramePicture *first = animationWindow->AnimatedGIF.value(0);
    if (!first)
        return;
    const int width = first->widthTwips() + 120;
    const int height = first->heightTwips() + 120;
    // Placed by its new width, so that the gap stays 240 twips from the first move on.
    const int left = companionSide == 1 ? leftTwips() - width - 240
                                        : leftTwips() + kModernWidthTwips + 240;
    placeWindow(animationWindow, twipsRectToPixels(left, topTwips(), width, height));
}

void transparentF::StartCharacter()
{
    const CharacterPlacement place =
        characterPlacement(leftTwips(), topTwips(), kModernWidthTwips, screenTwips());
    companionSide = place.direction;
    CharacterCall call;
    call.DatMSCharacter = characterPath;
    call.strOd = od;
    call.strZa = za;
    call.strPredmet = predmet;
    call.strDatum = datum;
    call.intLevo = place.left;
    call.intVrh = place.top;
    call.intDirekcija = place.direction;
    callClassAgent(call);
}

// ---------------------------------------------------------------------------------------------
// Timers

void transparentF::Timer_Timer()
{
    const ModernFade::Step step = m_fade.tick();
    SetOpacity(this, step.alpha);
    if (!m_fade.fadeTimerOn())
        m_Timer->stop();
    if (step.close) {
        // Nobody read it: it stays for the report and the ticker, as Hide keeps it. Only the
        // user's own close throws a message away.
        keepMessage = true;
        close();
    }
}

void transparentF::TimerAplikacija_Timer()
{
    m_fade.secondTick();
    if (m_fade.fadeTimerOn() && !m_Timer->isActive())
        m_Timer->start(kFadeIntervalMs);
}

// ---------------------------------------------------------------------------------------------
// Actions

void transparentF::closeDialog()
{
    close();
}

void transparentF::hideDialog()
{
    keepMessage = true;
    // A take-over that failed at opening (a full disk, a name too long) is tried again; a
    // message that still cannot be kept is not dropped without a word.
    if (!bTrayPlugin && FileExists(DatPoruka) && !isInMessagesFolder(DatPoruka)) {
        if (!takeOverMessage()) {
            // No time-out while the user reads it.
            m_Timer->stop();
            m_TimerAplikacija->stop();
            SetOpacity(this, m_fade.alphaMax());
            // Not owned by the dialog, which the report may close meanwhile.
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Mailwick"),
                            QStringLiteral("This message could not be added to the report: it could "
                                           "not be copied into the messages folder\n%1\n(the disk "
                                           "may be full, or the message file extension setting too "
                                           "long for a file name).\n\nThe message file is still at:\n%2")
                                .arg(QDir::toNativeSeparators(messagesFolder()),
                                     QDir::toNativeSeparators(DatPoruka)),
                            QMessageBox::Ok);
            box.setObjectName(QStringLiteral("notKeptBox"));
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            const QPointer<transparentF> self(this);
            box.exec();
            if (!self)
                return;
        }
    }
    close();
}

void transparentF::openMessage()
{
    if (shellOpen(fileSystemPath(DatPoruka)))
        return;
    // Not owned by the dialog: it may time out while the user reads this.
    showSummaryBox(QStringLiteral("notOpenedBox"), QMessageBox::Information,
                   QStringLiteral("No program on this desktop opens this message.\n\nThe message file is:\n%1")
                       .arg(QDir::toNativeSeparators(DatPoruka)),
                   false);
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
    if (!FileExists(DatPoruka) || !windowOpeners().alarmEditor)
        return;
    QWidget *editor = windowOpeners().alarmEditor(DatPoruka, this);
    if (!editor)
        return;
    // Closed with the message when the report dismisses it.
    setWindowTag(editor, DatPoruka);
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
    const QImage tinted = GlassTint(this, tintColor(number));
    if (!tinted.isNull()) {
        m_tint = tinted;
        update();
    }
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
    case DialogCommand::Character: StartCharacter(); break;
    case DialogCommand::Close: closeDialog(); break;
    case DialogCommand::Hide: hideDialog(); break;
    case DialogCommand::Report: showReport(false); break;
    case DialogCommand::Options: showOptions(); break;
    case DialogCommand::AlarmEditor: openAlarmEditor(); break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Closing

void transparentF::closeEvent(QCloseEvent *event)
{
    // Never opened (a window kept ready, closed as the program ends): it has no place to keep
    // and no message to drop.
    if (m_closed || !m_loaded) {
        event->accept();
        return;
    }
    m_closed = true;
    m_Timer->stop();
    m_TimerAplikacija->stop();
    if (animationShown && animationWindow)
        animationWindow->close();
    if (initialPosition == 0)
        writeDialogPosition(leftTwips(), topTwips());
    releaseNotificationPlace(this);
    if (!facePicturePath.isEmpty() && QFile::exists(facePicturePath))
        QFile::remove(facePicturePath);
    if (!keepMessage && !bTrayPlugin && messageIdentity)
        (void)removeMessageFile(DatPoruka, *messageIdentity);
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
    else if (!m_backgroundPicture.isNull())
        painter.drawPixmap(0, 0, m_backgroundPicture);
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
    if (!m_pauseOnHover || m_closed)
        return;
    m_fade.pointerEntered();
    if (m_fade.fadeTimerOn() && !m_Timer->isActive())
        m_Timer->start(kFadeIntervalMs);
}

void transparentF::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_fade.pointerLeft();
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
        if (object == m_subjectL && !m_urlCursor && FileExists(DatPoruka)) {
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
        if (clicked && object == m_subjectL && FileExists(DatPoruka))
            openMessage();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace mailwick
