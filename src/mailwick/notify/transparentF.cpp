#include "transparentF.h"

#include "Placement.h"
#include "Resources.h"
#include "SkinLookup.h"
#include "WindowEffects.h"
#include "companions/CharacterPlacement.h"
#include "companions/animationF.h"
#include "platform/AgentObject.h"
#include "platform/FaceletLibrary.h"
#include "platform/ShellOpen.h"
#include "platform/WindowHook.h"
#include "platform/WindowTag.h"
#include "records/ArrivalTime.h"
#include "records/FileTests.h"
#include "records/MessageFields.h"
#include "records/MessageFiles.h"
#include "records/TextHelpers.h"
#include "settings/Settings.h"
#include "sound/SoundPlayer.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"
#include "windows/Twips.h"
#include "windows/WindowOpeners.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

namespace mailwick {

namespace {

// The layout in twips: left, top, width, height.
struct TwipsRect {
    int left, top, width, height;
};

QRect pixels(const TwipsRect &r)
{
    return QRect(twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width),
                 twipsToPixels(r.height));
}

constexpr int kLabelTops[3] = {240, 480, 720};
constexpr int kLabelHeight = 195;
constexpr TwipsRect kSlikaI{120, 360, 495, 495};
constexpr int kMoveStep = 40; // Alt+arrow, in twips

// The flat style's design colour, when BackgroundColor says nothing usable.
const QColor kFlatBackground(0xEE, 0xF1, 0xF6);
const QColor kBorderColour(0x40, 0x40, 0x40);

QPixmap loadPicture(const QString &resource)
{
    return QPixmap(resource);
}

// A process that ends right after its dialog closed would cut the arrival sound off.
void waitForSoundBeforeQuitting()
{
    static bool connected = false;
    if (connected || !qApp)
        return;
    connected = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { waitForSoundToEnd(5000); });
}

} // namespace

// ---------------------------------------------------------------------------------------------

PictureButton::PictureButton(const QString &word, QWidget *parent)
    : QLabel(parent)
    , m_word(word)
{
    setMouseTracking(true);
}

void PictureButton::showPicture(ButtonState state)
{
    m_state = state;
    setPixmap(loadPicture(buttonPicture(m_word, state, m_style)));
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed && m_state != ButtonState::Over)
        showPicture(ButtonState::Over);
    event->accept();
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    showPicture(ButtonState::Pressed);
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_pressed)
        return;
    m_pressed = false;
    showPicture(ButtonState::Normal);
    emit released();
}

// ---------------------------------------------------------------------------------------------

transparentF::transparentF(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    initMailwickResources();
    setObjectName(QStringLiteral("transparentF"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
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

    auto makeButton = [&](const char *name, const char *word, int left, int top) {
        auto *button = new PictureButton(QLatin1String(word), this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(pixels({left, top, 105, 105}));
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
    connect(m_closeP, &PictureButton::released, this, &transparentF::closeDialog);
    connect(m_hideP, &PictureButton::released, this, &transparentF::hideDialog);
    connect(m_reportP, &PictureButton::released, this, [this] { showReport(true); });
    connect(m_optionsP, &PictureButton::released, this, &transparentF::showOptions);
    connect(m_animateP, &PictureButton::released, this, &transparentF::StartCharacter);
    connect(m_taskP, &PictureButton::released, this, &transparentF::openAlarmEditor);
    connect(m_colorsP, &PictureButton::released, this, &transparentF::tintWithRandomColour);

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

// Every step is best-effort: a missing file or a setting that is no number leaves its part
// as it was, and the dialog still opens.
void transparentF::openingSequence()
{
    // The title and tag by which other processes and the report find the dialog. The tasks
    // and colours buttons stay hidden; their actions remain reachable.
    setWindowTitle(QStringLiteral("E-Mailwick"));
    setWindowTag(this, DatPoruka);
    keepMessage = false;
    InstallHook(this);
    m_TimerAplikacija->setInterval(kTimeOutIntervalMs);
    m_taskP->hide();
    m_colorsP->hide();

    // Opacity and time-out.
    m_fade = ModernFade(alphaLimit(readSetting(setting::OpacityLevel)),
                        timeOutSeconds(readSetting(setting::TimeOut)));
    if (m_fade.timeOutTimerOn())
        m_TimerAplikacija->start();
    else
        m_TimerAplikacija->stop();

    // Fields the request left empty come from the file's header.
    if (FileExists(DatPoruka)) {
        const ModernDialogFields f =
            readModernDialogFields(DatPoruka, {od, predmet, za, faceText, datum});
        od = f.od;
        predmet = f.predmet;
        za = f.za;
        faceText = f.faceText;
        datum = f.datum;
    }

    // A face is wider than the icon.
    layoutLabels(labelColumn(!faceText.isEmpty()));

    // The automatic skin.
    const AutoSkin skin = autoSkin(readSetting(setting::AutoSkin), od, za, predmet);
    autoSkinCriterion = skin.criterion;
    autoSkinName = skin.name;
    CustomSkin = skinNameOrDash(CustomSkin);
    const SkinNames names{CustomSkin, autoSkinName, autoSkinCriterion >= 0};

    // The sound, loaded only when it is wanted.
    const QString soundText = readSetting(setting::SoundNotification);
    soundNotification = qint16(qBound(-32768LL, wholeNumberPart(soundText), 32767LL));
    if (soundNotification > 0) {
        soundPlayed = chooseSound(soundText, skinFileCandidates(SkinFile::Sound, names));
        playSound(soundPlayed);
        waitForSoundBeforeQuitting();
    }

    // Shown decoded, with placeholders and the 40-character limit; the date is not shown.
    od = shownField(od, QStringLiteral("[sender not specified]"));
    predmet = shownField(predmet, QStringLiteral("[no subject]"));
    za = shownField(za, QStringLiteral("[recipients not specified]"));
    datum = shownField(datum, QStringLiteral("[no date]"));
    m_senderL->setText(od);
    m_subjectL->setText(predmet);
    m_subjectL->adjustSize();
    m_subjectL->resize(m_subjectL->width(), twipsToPixels(kLabelHeight));
    m_recipientsL->setText(za);
    if (bTrayPlugin)
        m_hideP->setEnabled(false);

    // The border lines along the four edges, 20 twips in at the right and the foot.
    const int w = kModernWidthTwips;
    const int h = kModernHeightTwips;
    m_lines[0]->setGeometry(0, 0, 1, height());
    m_lines[1]->setGeometry(twipsToPixels(w - 20), 0, 1, height());
    m_lines[2]->setGeometry(0, 0, width(), 1);
    m_lines[3]->setGeometry(0, twipsToPixels(h - 20), width(), 1);
    const bool border = borderVisible(readSetting(setting::WindowBorder));
    for (QWidget *line : m_lines)
        line->setVisible(border);

    // Style, picture, tool tips and button pictures.
    windowStyle = mailwick::windowStyle(readSetting(setting::WindowStyle));
    if (windowStyle == 1) {
        m_backgroundPicture = loadPicture(QStringLiteral(":/pictures/modern/BACKGROUND.png"));
        m_colorsP->setEnabled(false);
    } else if (const auto colour = backgroundColor(readSetting(setting::BackgroundColor))) {
        m_background = *colour;
    }
    m_slikaI->setPixmap(loadPicture(QStringLiteral(":/pictures/modern/MAILMAN.png")));
    m_closeP->setToolTip(QStringLiteral("Close / Dismiss"));
    m_hideP->setToolTip(QStringLiteral("Hide / Add to Report"));
    m_reportP->setToolTip(QStringLiteral("View Report"));
    m_taskP->setToolTip(QStringLiteral("4 tasks scheduler"));
    m_optionsP->setToolTip(QStringLiteral("Options"));
    m_colorsP->setToolTip(QStringLiteral("Flower-Power"));
    m_animateP->setToolTip(QStringLiteral("Animate!"));
    for (PictureButton *button : m_buttons) {
        button->setWindowStyle(windowStyle);
        button->showPicture(ButtonState::Normal);
    }

    // The skin's background (beveled only) and picture.
    if (windowStyle == 1) {
        const QString background = findSkinFile(SkinFile::Background, names);
        if (QPixmap p(fileSystemPath(background)); !background.isEmpty() && !p.isNull())
            m_backgroundPicture = p;
    }
    if (const QString icon = findSkinFile(SkinFile::Picture, names); !icon.isEmpty()) {
        if (QPixmap p(fileSystemPath(icon)); !p.isNull())
            m_slikaI->setPixmap(p);
    }

    // The sender's face, when the message has one and the face library is there.
    if (!faceText.isEmpty() && faceletLibraryExists()) {
        facePicturePath = createFacePictureFile();
        if (!facePicturePath.isEmpty())
            callText2bitmap(faceText.toLatin1(), facePicturePath);
        m_slikaI->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_slikaI->setLineWidth(1);
        QPixmap face(facePicturePath);
        const QSize size = face.isNull() ? m_slikaI->pixmap().size() : face.size();
        if (!face.isNull())
            m_slikaI->setPixmap(face);
        m_slikaI->setGeometry(twipsToPixels(40), twipsToPixels(200), size.width() + 2,
                              size.height() + 2);
    }

    // Fading in from nothing.
    SetOpacity(this, 0);
    m_Timer->setInterval(kFadeIntervalMs);
    m_Timer->start();

    // Placement, from the position of the dialog placed last.
    const PlacementSettings placement = readPlacementSettings();
    initialPosition = placement.initialPosition;
    const QRect screen = screenTwips();
    const DialogPosition position = placeDialog(
        placementInput(placement, openWindowCount, screen.width(), screen.height(),
                       kModernWidthTwips, kModernHeightTwips, leftTwips(), topTwips()));
    m_place.placeAt(position.left, position.top);

    // On top, and shown.
    auto to16 = [](int v) { return qint16(qBound(-32768, v, 32767)); };
    SetTopmost(this, {to16(kModernHeightTwips), to16(leftTwips()), to16(topTwips()),
                      to16(kModernWidthTwips)});
}

void transparentF::openingAfterShow()
{
    // Written once the window is on the screen: a settings write waits for the disk.
    writeDialogPosition(leftTwips(), topTwips());

    // The message file moves into the messages folder.
    if (!bTrayPlugin && FileExists(DatPoruka)) {
        const QString moved = takeOverMessageFile(DatPoruka, messageFileExtension());
        if (moved != DatPoruka) {
            DatPoruka = moved;
            setWindowTag(this, DatPoruka);
        }
    }

    // Which side the companions take.
    const QRect screen = screenTwips();
    companionSide = screen.width() / 2 > leftTwips() ? 2 : 1;

    // An animated picture, else a character.
    playAnimation = qint16(qBound(-32768LL, readWholeNumber(setting::PlayAnimation), 32767LL));
    if (playAnimation != 1) {
        m_animateP->setEnabled(false);
    } else {
        const SkinNames names{CustomSkin, autoSkinName, autoSkinCriterion >= 0};
        const QString gif = findSkinFile(SkinFile::Animation, names);
        if (!gif.isEmpty()) {
            animationShown = true;
            auto *window = new animationF;
            animationWindow = window;
            window->DatGIF = gif;
            window->AnimatedGIF.first()->moveToTwips(40, 40);
            if (window->LoadAniGif(gif)) {
                AlignAnimationWindow();
                window->show();
            }
        } else {
            characterPath = findSkinFile(SkinFile::Character, names);
            if (FileExists(characterPath)) {
                m_animateP->setEnabled(true);
                StartCharacter();
            } else {
                m_animateP->setEnabled(false);
            }
        }
    }

    // Tool tips of the moment.
    m_subjectL->setToolTip(QStringLiteral("You've got mail!"));
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    m_slikaI->setToolTip(QStringLiteral("Arrival Time: ")
                         + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                         + locale.toString(now.time(), longTimeFormatWithoutZone()));
}

void transparentF::layoutLabels(const LabelColumn &column)
{
    const int tops[3] = {kLabelTops[0], kLabelTops[1], kLabelTops[2]};
    QLabel *labels[3] = {m_senderL, m_subjectL, m_recipientsL};
    for (int i = 0; i < 3; ++i)
        labels[i]->setGeometry(pixels({column.left, tops[i], column.width, kLabelHeight}));
}

QRect transparentF::screenTwips() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 960);
    return QRect(pixelsToTwips(area.x()), pixelsToTwips(area.y()), pixelsToTwips(area.width()),
                 pixelsToTwips(area.height()));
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
    animationWindow->setGeometry(twipsToPixels(left), twipsToPixels(topTwips()),
                                 twipsToPixels(width), twipsToPixels(height));
}

void transparentF::StartCharacter()
{
    const QRect screen = screenTwips();
    const CharacterPlacement place =
        characterPlacement(leftTwips(), topTwips(), kModernWidthTwips, screen.width());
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
    if (step.close)
        close();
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
    close();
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
    const QRect screen = screenTwips();
    const QSize size = editor->frameGeometry().size();
    const EditorPlacement place = alarmEditorPlacement(
        leftTwips(), topTwips(), kModernWidthTwips, kModernHeightTwips,
        pixelsToTwips(size.width()), pixelsToTwips(size.height()), screen.width(), screen.height());
    editor->move(twipsToPixels(place.left), twipsToPixels(place.top));
    if (QWidget *arrow = editor->findChild<QWidget *>(place.arrow))
        arrow->show();
    editor->show();
}

void transparentF::openAlarmEditorUnplaced()
{
    if (!windowOpeners().alarmEditor)
        return;
    if (QWidget *editor = windowOpeners().alarmEditor(DatPoruka, nullptr)) {
        setWindowTag(editor, DatPoruka);
        editor->show();
    }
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
    if (event->key() == Qt::Key_F1) {
        if (windowOpeners().about)
            windowOpeners().about();
        return true;
    }
    if (!(event->modifiers() & Qt::AltModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Left: moveToTwips(leftTwips() - kMoveStep, topTwips()); return true;
    case Qt::Key_Right: moveToTwips(leftTwips() + kMoveStep, topTwips()); return true;
    case Qt::Key_Up: moveToTwips(leftTwips(), topTwips() - kMoveStep); return true;
    case Qt::Key_Down: moveToTwips(leftTwips(), topTwips() + kMoveStep); return true;
    case Qt::Key_A: StartCharacter(); return true;
    case Qt::Key_X: closeDialog(); return true;
    case Qt::Key_H: hideDialog(); return true;
    case Qt::Key_R: showReport(false); return true;
    case Qt::Key_O: showOptions(); return true;
    case Qt::Key_T: openAlarmEditorUnplaced(); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

void transparentF::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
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
    if (!facePicturePath.isEmpty() && QFile::exists(facePicturePath))
        QFile::remove(facePicturePath);
    if (!keepMessage && !bTrayPlugin && FileExists(DatPoruka))
        QFile::remove(fileSystemPath(DatPoruka));
    od.clear();
    za.clear();
    datum.clear();
    predmet.clear();
    SadrzajPoruke.clear();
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

void transparentF::mousePressEvent(QMouseEvent *event)
{
    dragEvent(this, event);
}

void transparentF::mouseReleaseEvent(QMouseEvent *)
{
    m_dragObject.clear();
}

void transparentF::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        setButtonsNormal();
    dragEvent(this, event);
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
        dragEvent(object, event);
        return true;
    case QEvent::MouseButtonPress:
        dragEvent(object, event);
        return true;
    case QEvent::MouseButtonRelease: {
        const bool clicked = !m_dragged
                             && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                             && object->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
        m_dragObject.clear();
        // A press that dragged the dialog is not a click on the subject.
        if (clicked && object == m_subjectL && FileExists(DatPoruka))
            shellOpen(fileSystemPath(DatPoruka));
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

bool transparentF::dragEvent(QWidget *object, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragObject = object;
        m_dragAnchor = mouse->globalPosition().toPoint();
        m_dragStartPos = QPoint(leftTwips(), topTwips());
        m_dragged = false;
        return true;
    }
    if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)
        && m_dragObject == object) {
        const QPoint offset = mouse->globalPosition().toPoint() - m_dragAnchor;
        if (offset.isNull())
            return true;
        m_dragged = true;
        moveToTwips(m_dragStartPos.x() + pixelsToTwips(offset.x()),
                    m_dragStartPos.y() + pixelsToTwips(offset.y()));
        return true;
    }
    return false;
}

} // namespace mailwick
