#include "transparentF.h"

// The modern dialog's opening: from the request's fields and the settings to a placed, fading
// window, and what follows once it is on the screen.

#include "DialogScreen.h"
#include "ModernLayout.h"
#include "NotificationPlace.h"
#include "Placement.h"
#include "SkinLookup.h"
#include "WindowEffects.h"
#include "companions/animationF.h"
#include "platform/FaceletLibrary.h"
#include "platform/WindowHook.h"
#include "platform/WindowTag.h"
#include "records/ArrivalTime.h"
#include "records/FileTests.h"
#include "records/MessageFields.h"
#include "records/MessageFiles.h"
#include "records/TextHelpers.h"
#include "settings/Settings.h"
#include "sound/SoundPlayer.h"
#include "windows/Accessibility.h"
#include "windows/FittedText.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPixmap>
#include <QTimer>

namespace mailwick {

namespace {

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

// Every step is best-effort: a missing file or a setting that is no number leaves its part
// as it was, and the dialog still opens.
void transparentF::openingSequence()
{
    identifyWindow();
    readFadeAndTimeOut();
    readFieldsFromFile();
    // A face is wider than the icon.
    layoutLabels(labelColumn(!faceText.isEmpty()));
    const SkinNames names = chooseSkin();
    playArrivalSound(names);
    showFields();
    drawBorderLines();
    applyStyle();
    applySkinPictures(names);
    showFace();
    // Fading in from nothing.
    SetOpacity(this, 0);
    m_Timer->setInterval(kFadeIntervalMs);
    m_Timer->start();
    placeOnScreen();
    // On top, and shown.
    SetTopmost(this, {kModernHeightTwips, leftTwips(), topTwips(), kModernWidthTwips});
}

// The title and tag by which other processes and the report find the dialog. The tasks and
// colours buttons stay hidden; their actions remain reachable.
void transparentF::identifyWindow()
{
    setWindowTitle(QStringLiteral("E-Mailwick"));
    setWindowTag(this, DatPoruka);
    keepMessage = false;
    InstallHook(this);
    m_TimerAplikacija->setInterval(kTimeOutIntervalMs);
    m_taskP->hide();
    m_colorsP->hide();
}

void transparentF::readFadeAndTimeOut()
{
    m_fade = ModernFade(alphaLimit(readSetting(setting::OpacityLevel)),
                        timeOutSeconds(readSetting(setting::TimeOut)));
    m_pauseOnHover = pauseOnHover();
    if (m_fade.timeOutTimerOn())
        m_TimerAplikacija->start();
    else
        m_TimerAplikacija->stop();
}

// Fields the request left empty come from the file's header.
void transparentF::readFieldsFromFile()
{
    if (!FileExists(DatPoruka))
        return;
    const ModernDialogFields f = readModernDialogFields(DatPoruka, {od, predmet, za, faceText, datum});
    // A field the file gave is whole: the request's cut was made before.
    if (od.isEmpty())
        wholeOd = f.od;
    if (predmet.isEmpty())
        wholePredmet = f.predmet;
    if (za.isEmpty())
        wholeZa = f.za;
    od = f.od;
    predmet = f.predmet;
    za = f.za;
    faceText = f.faceText;
    datum = f.datum;
}

SkinNames transparentF::chooseSkin()
{
    const AutoSkin skin = autoSkin(readSetting(setting::AutoSkin), od, za, predmet);
    autoSkinCriterion = skin.criterion;
    autoSkinName = skin.name;
    CustomSkin = skinNameOrDash(CustomSkin);
    return SkinNames{CustomSkin, autoSkinName, autoSkinCriterion >= 0};
}

// The sound, loaded only when it is wanted.
void transparentF::playArrivalSound(const SkinNames &names)
{
    const QString soundText = readSetting(setting::SoundNotification);
    soundNotification = qint16(qBound(-32768LL, wholeNumberPart(soundText), 32767LL));
    if (soundNotification <= 0)
        return;
    soundPlayed = chooseSound(soundText, skinFileCandidates(SkinFile::Sound, names));
    playSound(soundPlayed);
    waitForSoundBeforeQuitting();
}

// Shown decoded, with placeholders and the 40-character limit; the date is not shown. Each
// line keeps to its column, cut by width; the subject, sized to its text for the link, never
// runs under the buttons. Whatever cut a line shows, its tool tip and a screen reader give
// the whole text.
void transparentF::showFields()
{
    const auto whole = [](const QString &wholeText, const QString &field, const QString &placeholder) {
        return wholeField(wholeText.isEmpty() ? field : wholeText, placeholder);
    };
    const QString senderPlaceholder = QStringLiteral("[sender not specified]");
    const QString subjectPlaceholder = QStringLiteral("[no subject]");
    const QString recipientsPlaceholder = QStringLiteral("[recipients not specified]");
    wholeOd = whole(wholeOd, od, senderPlaceholder);
    wholePredmet = whole(wholePredmet, predmet, subjectPlaceholder);
    wholeZa = whole(wholeZa, za, recipientsPlaceholder);
    od = shownField(od, senderPlaceholder);
    predmet = shownField(predmet, subjectPlaceholder);
    za = shownField(za, recipientsPlaceholder);
    datum = shownField(datum, QStringLiteral("[no date]"));
    const int columnWidth = m_senderL->width();
    showFitted(m_senderL, od, wholeOd, columnWidth);
    m_subjectCut = showFitted(m_subjectL, predmet, wholePredmet, columnWidth);
    m_subjectL->adjustSize();
    m_subjectL->resize(qMin(m_subjectL->width(), columnWidth), twipsToPixels(kLabelHeight));
    showFitted(m_recipientsL, za, wholeZa, columnWidth);
    if (bTrayPlugin)
        m_hideP->setEnabled(false);
    // Named before it shows, so that its showing says it, the focus staying where it is.
    setAccessibleDescription(QStringLiteral("To %1").arg(wholeZa));
    announce(this, QStringLiteral("New mail from %1: %2").arg(wholeOd, wholePredmet));
}

// The border lines along the four edges, 20 twips in at the right and the foot.
void transparentF::drawBorderLines()
{
    const int w = kModernWidthTwips;
    const int h = kModernHeightTwips;
    m_lines[0]->setGeometry(0, 0, 1, height());
    m_lines[1]->setGeometry(twipsToPixels(w - 20), 0, 1, height());
    m_lines[2]->setGeometry(0, 0, width(), 1);
    m_lines[3]->setGeometry(0, twipsToPixels(h - 20), width(), 1);
    const bool border = borderVisible(readSetting(setting::WindowBorder));
    for (QWidget *line : m_lines)
        line->setVisible(border);
}

// Style, picture, tool tips and button pictures.
void transparentF::applyStyle()
{
    windowStyle = mailwick::windowStyle(readSetting(setting::WindowStyle));
    if (windowStyle == 1) {
        m_backgroundPicture = QPixmap(QStringLiteral(":/pictures/modern/BACKGROUND.png"));
        m_colorsP->setEnabled(false);
    } else if (const auto colour = backgroundColor(readSetting(setting::BackgroundColor))) {
        m_background = *colour;
    }
    m_slikaI->setPixmap(QPixmap(QStringLiteral(":/pictures/modern/MAILMAN.png")));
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
}

// The skin's background (beveled only) and picture.
void transparentF::applySkinPictures(const SkinNames &names)
{
    if (windowStyle == 1) {
        const QString background = findSkinFile(SkinFile::Background, names);
        if (QPixmap p(fileSystemPath(background)); !background.isEmpty() && !p.isNull())
            m_backgroundPicture = p;
    }
    if (const QString icon = findSkinFile(SkinFile::Picture, names); !icon.isEmpty()) {
        if (QPixmap p(fileSystemPath(icon)); !p.isNull())
            m_slikaI->setPixmap(p);
    }
}

// The sender's face, when the message has one and the face library is there.
void transparentF::showFace()
{
    if (faceText.isEmpty() || !faceletLibraryExists())
        return;
    facePicturePath = createFacePictureFile();
    if (!facePicturePath.isEmpty())
        callText2bitmap(faceText.toLatin1(), facePicturePath);
    m_slikaI->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_slikaI->setLineWidth(1);
    QPixmap face(facePicturePath);
    const QSize size = face.isNull() ? m_slikaI->pixmap().size() : face.size();
    if (!face.isNull())
        m_slikaI->setPixmap(face);
    m_slikaI->setGeometry(twipsToPixels(40), twipsToPixels(200), size.width() + 2, size.height() + 2);
}

// Placement, from the position of the dialog placed last.
void transparentF::placeOnScreen()
{
    m_screen = dialogScreen();
    PlacementSettings placement;
    const DialogPosition position = placeNotificationBox(
        this, {QSize(kModernWidthTwips, kModernHeightTwips), screenTwips(), QPoint(leftTwips(), topTwips()),
               openWindowCount},
        &placement);
    initialPosition = placement.initialPosition;
    m_place.placeAt(position.left, position.top);
}

bool transparentF::takeOverMessage()
{
    if (bTrayPlugin || !FileExists(DatPoruka))
        return false;
    FileIdentity taken;
    const QString moved = takeOverMessageFile(DatPoruka, messageFileExtension(), &taken);
    if (moved != DatPoruka) {
        DatPoruka = moved;
        setWindowTag(this, DatPoruka);
        messageIdentity = taken;
        return true;
    }
    // Kept before, or left where it is: the file as the dialog found it.
    messageIdentity = fileIdentity(DatPoruka);
    return isInMessagesFolder(DatPoruka);
}

void transparentF::openingAfterShow()
{
    // Written once the window is on the screen: a settings write waits for the disk.
    writeDialogPosition(leftTwips(), topTwips());

    // The message file moves into the messages folder; one already there was kept before.
    takeOverMessage();

    // Which side the companions take.
    const QRect screen = screenTwips();
    companionSide = beforeMiddle(screen.x(), screen.width(), leftTwips()) ? 2 : 1;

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
    m_subjectL->setToolTip(m_subjectCut ? QStringLiteral("You've got mail!\n") + wholePredmet
                                        : QStringLiteral("You've got mail!"));
    const QDateTime now = clock();
    const QLocale locale = QLocale::system();
    m_slikaI->setToolTip(QStringLiteral("Arrival Time: ")
                         + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                         + locale.toString(now.time(), longTimeFormatWithoutZone()));

    // The newest notification is the one on top, over whatever this process or another put
    // up meanwhile (its own companions included).
    RaiseToTop(this);
}

void transparentF::layoutLabels(const LabelColumn &column)
{
    const int tops[3] = {kLabelTops[0], kLabelTops[1], kLabelTops[2]};
    QLabel *labels[3] = {m_senderL, m_subjectL, m_recipientsL};
    for (int i = 0; i < 3; ++i)
        labels[i]->setGeometry(pixels({column.left, tops[i], column.width, kLabelHeight}));
}

} // namespace mailwick
