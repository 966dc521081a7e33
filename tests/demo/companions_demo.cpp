// Shows a dialog's two companions under any X server: an animated GIF stepping in its window
// beside a dialog, and the character of libagent.so announcing a message. Ends when the
// character has gone (or after a minute).
//
//   companions_demo [character picture] [animated GIF]

#include "companions/CharacterPlacement.h"
#include "companions/animationF.h"
#include "notify/classicF.h"
#include "platform/AgentObject.h"
#include "windows/Twips.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

using namespace mailwick;

// Converts between pixels and twips at each step, because the window elements and
// characterPlacement work in twips while Qt geometry is in pixels.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString character = args.value(1, QStringLiteral(MAILWICK_SAMPLES_DIR "/character.gif"));
    const QString gif = args.value(2, QStringLiteral(MAILWICK_SAMPLES_DIR "/animation.gif"));

    auto *dialog = new classicF;
    dialog->present({QStringLiteral("Ann Smith <ann@example.org>"), QStringLiteral("Lunch on Friday?"),
                     QStringLiteral("Bob Jones <bob@example.org>"), QStringLiteral("Sat, 12 Dec 2026 16:07:28 +0100"),
                     nullptr});
    dialog->show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The dialog sits three fifths across and a quarter down the primary screen, leaving room for
    // a companion on each side.
    dialog->move(screen.width() * 3 / 5, screen.height() / 4);

    // The animated picture to the dialog's right, 240 twips away.
    auto *animation = new animationF;
    animation->DatGIF = gif;
    animation->AnimatedGIF.first()->moveToTwips(40, 40);
    if (animation->LoadAniGif(gif)) {
        const FramePicture *first = animation->AnimatedGIF.first();
        // The window is sized from the first frame plus 120 twips each way, so a frame placed at
        // 40,40 twips fits with a margin.
        animation->resize(twipsToPixels(first->widthTwips() + 120), twipsToPixels(first->heightTwips() + 120));
        // QRect::right() is the last pixel inside the frame, hence the + 1 before the 240-twip
        // gap.
        animation->move(dialog->frameGeometry().right() + 1 + twipsToPixels(240), dialog->y());
        animation->show();
    }

    // The character to its left, pointing at it.
    const CharacterPlacement place =
        characterPlacement(pixelsToTwips(dialog->frameGeometry().left()), pixelsToTwips(dialog->y()),
                           pixelsToTwips(dialog->frameGeometry().width()),
                           QRect(pixelsToTwips(screen.x()), pixelsToTwips(screen.y()),
                                 pixelsToTwips(screen.width()), pixelsToTwips(screen.height())));
    // The call carries the dialog's view fields and the computed placement. It is captured by
    // value in the timer lambda, so it outlives this scope.
    CharacterCall call;
    call.DatMSCharacter = character;
    call.strOd = dialog->view().sender;
    call.strZa = dialog->view().recipients;
    call.strPredmet = dialog->view().subject;
    call.strDatum = dialog->view().date;
    call.intLevo = place.left;
    call.intVrh = place.top;
    call.intDirekcija = place.direction;
    // The library is called 300 ms after the event loop starts. A failed load only logs the path,
    // and the one-minute timer still ends the demo.
    QTimer::singleShot(300, [call] {
        if (!callClassAgent(call))
            qWarning("libagent.so could not be loaded from %s", qPrintable(agentLibraryPath()));
    });

    auto *watch = new QTimer(&app);
    // Polls every 200 ms for a top-level widget named characterF. Once one has been seen and then
    // is gone, quit is scheduled 1.5 s later, and resetting the static flag keeps it from being
    // scheduled twice.
    QObject::connect(watch, &QTimer::timeout, [] {
        static bool seen = false;
        bool host = false;
        for (const QWidget *w : QApplication::topLevelWidgets())
            host = host || w->objectName() == QLatin1String("characterF");
        seen = seen || host;
        if (seen && !host) {
            qInfo("the character has gone, and its host with it");
            seen = false;
            QTimer::singleShot(1500, qApp, &QApplication::quit);
        }
    });
    watch->start(200);
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}
