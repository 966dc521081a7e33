#include "DialogOpening.h"

// The modern dialog's opening: the message file's header read and the file taken over, the
// skins, the face and the settings turned into what the window shows, then the window placed,
// shown and given its companions. Every step is best-effort: a missing file or a setting that
// is no number leaves its part as it was, and the dialog still opens.

#include "OpenWindowCount.h"
#include "AfterFirstPaint.h"
#include "ReadyDialogs.h"
#include "WholeMessage.h"
#include "companions/animationF.h"
#include "notify/DialogScreen.h"
#include "notify/ModernOpening.h"
#include "notify/NotificationPlace.h"
#include "notify/Placement.h"
#include "notify/SkinLookup.h"
#include "notify/WindowEffects.h"
#include "notify/transparentF.h"
#include "platform/FaceletLibrary.h"
#include "records/FileTests.h"
#include "records/MessageFields.h"
#include "records/MessageFiles.h"
#include "records/MessageRemoval.h"
#include "settings/Settings.h"
#include "sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QTimer>
#include <QFile>
#include <QScreen>

#include <memory>
#include <utility>

namespace mailwick {

namespace {

// What the opener keeps of a dialog for its close.
struct OpenedDialog {
    Request request;
    QString facePicturePath;
    bool writePlaceAtClose = false; // "over previous window": the next dialog starts there
    QString extension;              // the message file's, as set at opening
    bool held = false;              // the take-over tried
    std::function<void()> onHeld;
};

// A process that ends right after its dialog closed would cut the arrival sound off.
void waitForSoundBeforeQuitting()
{
    static bool connected = false;
    if (connected || !qApp)
        return;
    connected = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { waitForSoundToEnd(5000); });
}

// Moves the message file into the messages folder and notes the identity of the file the
// request then holds; whether it lies there now.
bool takeOver(Request &request, const QString &extension)
{
    QString &path = request.fields.messagePath;
    if (request.option == OptionTrayPlugin || !fileExists(path))
        return false;
    FileIdentity taken;
    const QString moved = takeOverMessageFile(path, extension, &taken);
    if (moved != path) {
        path = moved;
        request.taken = taken;
        return true;
    }
    // Kept before, or left where it is: the file as the dialog found it.
    request.taken = fileIdentity(path);
    return isInMessagesFolder(path);
}

// The fields the dialog shows: the request's, cut to 40 characters, and what it left empty
// from the file's header, which is whole.
struct DialogFields {
    ModernDialogFields cut;
    RequestFields whole;
};
DialogFields readDialogFields(const RequestFields &fields, const RequestFields &whole)
{
    DialogFields d{{fields.sender, fields.subject, fields.recipients, {}, fields.date}, whole};
    if (!fileExists(fields.messagePath))
        return d;
    const ModernDialogFields f = readModernDialogFields(fields.messagePath, d.cut);
    if (fields.sender.isEmpty())
        d.whole.sender = f.sender;
    if (fields.subject.isEmpty())
        d.whole.subject = f.subject;
    if (fields.recipients.isEmpty())
        d.whole.recipients = f.recipients;
    d.cut = f;
    return d;
}

// Shown decoded, with placeholders and the 40-character limit; whole for tool tips and
// screen readers.
void showFields(ModernView &view, const DialogFields &fields)
{
    const auto field = [](const QString &cut, const QString &whole, const QString &placeholder) {
        return ShownField{shownField(cut, placeholder), wholeField(whole.isEmpty() ? cut : whole, placeholder)};
    };
    view.sender = field(fields.cut.sender, fields.whole.sender, QStringLiteral("[sender not specified]"));
    view.subject = field(fields.cut.subject, fields.whole.subject, QStringLiteral("[no subject]"));
    view.recipients = field(fields.cut.recipients, fields.whole.recipients, QStringLiteral("[recipients not specified]"));
    view.date = shownField(fields.cut.date, QStringLiteral("[no date]"));
}

// The sound, loaded only when it is wanted.
SoundChoice playArrivalSound(const SettingsSnapshot &settings, const SkinNames &names)
{
    const QString soundText = readSetting(settings, setting::SoundNotification);
    if (wholeNumberPart(soundText) <= 0)
        return {};
    const SoundChoice sound = chooseSound(soundText, skinFileCandidates(SkinFile::Sound, names));
    playSound(sound);
    waitForSoundBeforeQuitting();
    return sound;
}

QPixmap skinPicture(SkinFile file, const SkinNames &names)
{
    const QString path = findSkinFile(file, names);
    return path.isEmpty() ? QPixmap() : QPixmap(fileSystemPath(path));
}

// Style, border, colour and the pictures of the skin.
void applyStyle(ModernView &view, const SettingsSnapshot &settings, const SkinNames &names)
{
    view.style = windowStyle(readSetting(settings, setting::WindowStyle));
    view.border = borderVisible(readSetting(settings, setting::WindowBorder));
    if (view.style == ModernStyle::Beveled) {
        const QPixmap skin = skinPicture(SkinFile::Background, names);
        view.backgroundPicture = skin.isNull() ? QPixmap(QStringLiteral(":/pictures/modern/BACKGROUND.png")) : skin;
    } else if (const auto colour = backgroundColor(readSetting(settings, setting::BackgroundColor))) {
        view.background = *colour;
    }
    const QPixmap picture = skinPicture(SkinFile::Picture, names);
    view.picture = picture.isNull() ? QPixmap(QStringLiteral(":/pictures/modern/MAILMAN.png")) : picture;
}

// The sender's face, when the message has one and the face library is there; the picture
// file lives as long as the dialog.
QPixmap drawFace(const QString &faceText, QString *picturePath)
{
    if (faceText.isEmpty() || !faceletLibraryExists())
        return {};
    *picturePath = createFacePictureFile();
    if (picturePath->isEmpty())
        return {};
    callText2bitmap(faceText.toLatin1(), *picturePath);
    return QPixmap(*picturePath);
}

// An animated picture, else a character, when animations are on.
QString animationOf(ModernView &view, const SettingsSnapshot &settings, const SkinNames &names)
{
    view.animationOn = readWholeNumber(settings, setting::PlayAnimation) == 1;
    if (!view.animationOn)
        return {};
    const QString gif = findSkinFile(SkinFile::Animation, names);
    view.animationPicture = !gif.isEmpty();
    if (gif.isEmpty()) {
        const QString character = findSkinFile(SkinFile::Character, names);
        if (fileExists(character))
            view.characterPath = character;
    }
    return gif;
}

struct ViewAndAnimation {
    ModernView view;
    QString animation; // the animated picture's file, if one is shown
};
ViewAndAnimation makeView(const Request &request, const RequestFields &whole, const SettingsSnapshot &settings,
                          const Clock &clock, OpenedDialog &opened)
{
    ViewAndAnimation made;
    ModernView &view = made.view;
    view.trayPlugin = request.option == OptionTrayPlugin;
    // A plug-in's notification has no file of its own to read, keep or open.
    RequestFields own = request.fields;
    if (view.trayPlugin)
        own.messagePath.clear();
    view.messagePath = own.messagePath;
    view.markRead = markReadFor(request);
    view.wholeMessage = wholeMessageFor(request);
    const DialogFields fields = readDialogFields(own, whole);
    const AutoSkin skin = autoSkin(readSetting(settings, setting::AutoSkin), fields.cut.sender, fields.cut.recipients,
                                   fields.cut.subject);
    const SkinNames names{skinNameOrDash(view.trayPlugin ? QString() : request.fields.skin), skin.name,
                          skin.criterion >= 0};
    view.skinName = names.customSkin;
    view.autoSkinName = skin.name;
    view.sound = playArrivalSound(settings, names);
    showFields(view, fields);
    applyStyle(view, settings, names);
    view.face = drawFace(fields.cut.face, &opened.facePicturePath);
    view.fade = ModernFade(alphaLimit(readSetting(settings, setting::OpacityLevel)),
                           timeOutSeconds(readSetting(settings, setting::TimeOut)));
    view.pauseOnHover = pauseOnHover(settings);
    view.screen = dialogScreen(dialogOnPointerScreen(settings));
    view.arrival = clock();
    made.animation = animationOf(view, settings, names);
    return made;
}

constexpr int kHoldAtLatestMs = 250;

// The message file taken over into the messages folder, once, and the caller told.
void holdMessageFile(transparentF *window, OpenedDialog &opened)
{
    if (opened.held)
        return;
    opened.held = true;
    const QString shown = opened.request.fields.messagePath;
    takeOver(opened.request, opened.extension);
    if (opened.request.fields.messagePath != shown)
        window->messageMoved(opened.request.fields.messagePath);
    if (opened.onHeld)
        std::exchange(opened.onHeld, {})();
}

// What a close does: the place kept for "over previous window", the face picture gone, and
// the message file deleted only for a reason that deletes it.
void closed(transparentF *window, const OpenedDialog &opened, CloseReason reason)
{
    if (opened.writePlaceAtClose)
        writeDialogPosition(window->leftTwips(), window->topTwips());
    releaseNotificationPlace(window);
    if (!opened.facePicturePath.isEmpty())
        QFile::remove(opened.facePicturePath);
    const Request &request = opened.request;
    if (fileOnClose(reason) == FileOnClose::Delete && request.taken)
        (void)removeMessageFile(request.fields.messagePath, *request.taken);
}

void showCompanions(transparentF *window, const QString &animation)
{
    if (!animation.isEmpty()) {
        auto *picture = new animationF;
        picture->DatGIF = animation;
        picture->AnimatedGIF.first()->moveToTwips(40, 40);
        if (picture->LoadAniGif(animation))
            window->attachAnimation(picture);
        else
            delete picture;
    } else if (!window->view().characterPath.isEmpty()) {
        window->startCharacter();
    }
}

} // namespace

QWidget *openModernDialog(Request request, const RequestFields &whole, const SettingsSnapshot &settings,
                          const Clock &clock, std::function<void()> held)
{
    auto opened = std::make_shared<OpenedDialog>();
    ViewAndAnimation made = makeView(request, whole, settings, clock, *opened);
    opened->request = request;
    opened->extension = messageFileExtension(settings);
    opened->onHeld = std::move(held);

    transparentF *window = takeModernDialog();
    window->present(std::move(made.view));
    PlacementSettings placement = readPlacementSettings(settings);
    opened->writePlaceAtClose = placement.initialPosition == 0;
    const DialogPosition position = placeNotificationBox(
        window, {QSize(kModernWidthTwips, kModernHeightTwips), window->screenTwips(),
                 QPoint(window->leftTwips(), window->topTwips()), OpenWindowCount::value()},
        placement);
    window->moveToTwips(position.left, position.top);
    // Hide tries the take-over again (a full disk may have room now), with the extension as
    // it is set now.
    window->setKeeper([window, opened] {
        holdMessageFile(window, *opened);
        Request &r = opened->request;
        if (r.option == OptionTrayPlugin || !fileExists(r.fields.messagePath) || isInMessagesFolder(r.fields.messagePath))
            return true;
        return takeOver(r, messageFileExtension());
    });
    QObject::connect(window, &transparentF::finished, window, [window, opened](CloseReason reason) {
        holdMessageFile(window, *opened);
        closed(window, *opened, reason);
    });
    window->show();
    // The take-over and the settings write wait for the disk, and the dialog need not: both
    // follow its first paint. A dialog that is not painted soon (covered from the start) does
    // not hold its file back for that.
    afterFirstPaint(window, [window, opened, left = window->leftTwips(), top = window->topTwips()] {
        holdMessageFile(window, *opened);
        writeDialogPosition(left, top);
    });
    QTimer::singleShot(kHoldAtLatestMs, window, [window, opened] { holdMessageFile(window, *opened); });
    showCompanions(window, made.animation);
    // The newest notification is the one on top, over whatever this process or another put
    // up meanwhile (its own companions included).
    raiseToTop(window);
    return window;
}

} // namespace mailwick
