#include "ClassNewMail.h"

#include "KeptRequest.h"
#include "OpenWindowCount.h"
#include "QuietSummary.h"
#include "QuietTime.h"
#include "ReadyDialogs.h"
#include "notify/classicF.h"
#include "notify/transparentF.h"
#include "platform/CommandLineSlot.h"
#include "platform/FullScreen.h"
#include "records/FileTests.h"
#include "settings/Settings.h"

#include <QTimer>

#include <QEventLoop>
#include <QMessageBox>

namespace mailwick {

namespace {

QWidget *createClassic(const RequestFields &fields)
{
    classicF *window = takeClassicDialog();
    window->SadrzajPoruke = fields.messageText;
    window->od = fields.sender;
    window->predmet = fields.subject;
    window->za = fields.recipients;
    window->datum = fields.date;
    window->openWindowCount = OpenWindowCount::value();
    return window;
}

// The fields cut to 40 characters, as the window's own; the whole texts beside them.
QWidget *createModern(const RequestFields &fields, const RequestFields &whole, qint32 opcija,
                      const Clock &clock)
{
    transparentF *window = takeModernDialog();
    window->clock = clock;
    if (opcija == OptionTrayPlugin) {
        window->bTrayPlugin = true;
    } else {
        window->DatPoruka = fields.messagePath;
        window->CustomSkin = fields.skin;
    }
    window->SadrzajPoruke = fields.messageText;
    window->od = fields.sender;
    window->predmet = fields.subject;
    window->za = fields.recipients;
    window->datum = fields.date;
    window->wholeOd = whole.sender;
    window->wholePredmet = whole.subject;
    window->wholeZa = whole.recipients;
    window->openWindowCount = OpenWindowCount::value();
    return window;
}

// Whether this request is kept without a window. A quiet time that ran out owes its summary,
// shown before the request's own window.
bool keptForQuiet(const RequestFields &fields, qint32 opcija, RequestKind kind, qint64 reminderDue,
                  const Clock &clock)
{
    const QuietRequest request{clock().toSecsSinceEpoch(), kind, fields.messagePath, reminderDue};
    const QuietOutcome outcome = keepIfQuiet(
        request, [] { return quietWhenFullScreen() && activeWindowFullScreen(); },
        // Kept as Hide keeps it; when it cannot be kept its window opens after all, so it is
        // not left unseen.
        [&] { return !keepRequest(fields, opcija != OptionTrayPlugin).isEmpty(); });
    if (outcome.ranOut && quietTimeBroughtSomething(*outcome.ranOut))
        showQuietSummary(outcome.ranOut->messages, outcome.ranOut->reminders);
    return outcome.kept;
}

} // namespace

RequestFields ClassNewMail::prepare(RequestFields fields, qint32 opcija)
{
    fields = gather(std::move(fields), opcija);
    shortenFields(fields);
    return fields;
}

RequestFields ClassNewMail::gather(RequestFields fields, qint32 opcija)
{
    if (opcija == OptionHandOver) {
        // An empty slot reads as "error", which holds no switch: the fields stay empty.
        applyHandOverText(fields, QString::fromStdString(takeCommandLine()));
    } else if (opcija == OptionMessageText || opcija == OptionMessageText2) {
        applyMessageText(fields);
    }
    // The cut command line leaves the blank that stood before the next switch; file functions
    // ignore it. Trimmed once here, so no reader, rewrite, take-over or window tag sees it.
    fields.messagePath = fileSystemPath(fields.messagePath);
    return fields;
}

QWidget *ClassNewMail::open(const QString &SadrzajPoruke, const QString &strOd,
                            const QString &strPredmet, const QString &strZa,
                            const QString &strDatum, const QString &DatPoruka, qint32 opcija,
                            const QString &CustomSkin, std::function<void()> onClosed,
                            RequestKind kind, qint64 reminderDue, const Clock &clock)
{
    const RequestFields whole = gather(
        {SadrzajPoruke, strOd, strPredmet, strZa, strDatum, DatPoruka, CustomSkin}, opcija);
    if (keptForQuiet(whole, opcija, kind, reminderDue, clock)) {
        if (onClosed)
            QTimer::singleShot(0, std::move(onClosed));
        return nullptr;
    }
    OpenWindowCount::raise();
    RequestFields fields = whole;
    shortenFields(fields);

    QWidget *window = chooseDialog(fields.messagePath, opcija) == DialogKind::Modern
                          ? createModern(fields, whole, opcija, clock)
                          : createClassic(fields);
    QObject::connect(window, &QObject::destroyed, [onClosed = std::move(onClosed)] {
        OpenWindowCount::lower();
        if (onClosed)
            onClosed();
    });
    window->show();
    return window;
}

bool ClassNewMail::keptWhileQuiet(const QString &DatPoruka, const Clock &clock)
{
    const RequestFields whole = gather({{}, {}, {}, {}, {}, DatPoruka, {}}, OptionArguments);
    return keptForQuiet(whole, OptionArguments, RequestKind::Message, 0, clock);
}

QWidget *ClassNewMail::receiveHandOver(uint32_t token)
{
    const std::optional<std::string> text = takeCommandLineFor(token);
    if (!text)
        return nullptr;
    // The same request as option 3 makes, with the text already taken out of the slot.
    RequestFields fields;
    applyHandOverText(fields, QString::fromStdString(*text));
    return open({}, fields.sender, fields.subject, fields.recipients, fields.date, fields.messagePath,
                 OptionArguments, fields.skin);
}

int ClassNewMail::NovaPoruka(const QString &SadrzajPoruke, const QString &strOd,
                             const QString &strPredmet, const QString &strZa,
                             const QString &strDatum, const QString &DatPoruka, qint32 opcija,
                             const QString &CustomSkin)
{
    QPointer<QWidget> window =
        open(SadrzajPoruke, strOd, strPredmet, strZa, strDatum, DatPoruka, opcija, CustomSkin);
    if (window) {
        QEventLoop wait;
        QObject::connect(window, &QObject::destroyed, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return 1;
}

void ClassNewMail::AboutMailwick()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mailwick"),
                    QStringLiteral("Hello there!\nFor more information type '-about' at the "
                                   "Command-Prompt."),
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

} // namespace mailwick
