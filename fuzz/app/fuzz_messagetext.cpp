// The request's header reading of a message text, the decoding of an argument, the
// command-line cut and the switches of a hand-over text, on any bytes.

#include "FuzzSupport.h"
#include "QtReadings.h"

#include "app/CommandLine.h"
#include "app/LightAction.h"
#include "records/NotificationSwitches.h"
#include "records/SwitchText.h"
#include "request/Request.h"

using mailwick::test::decodedByQt;
using mailwick::test::typeByQt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = mailwick::decodeArgument(bytes);
    // A byte order mark alone is the one text that decodes to nothing.
    fuzz::check(text.size() <= bytes.size() && (text.isEmpty() == (bytes.isEmpty() || bytes == "\xEF\xBB\xBF")),
                "an argument decoded to more characters than bytes, or to nothing");

    mailwick::RequestFields fields;
    fields.messageText = text;
    mailwick::applyMessageText(fields);
    for (const QString *value : {&fields.sender, &fields.subject, &fields.recipients, &fields.date})
        fuzz::check(value->size() <= text.size() && !value->contains(QLatin1Char('\n')),
                    "a field that is not part of one line");
    mailwick::shortenFields(fields);
    for (const QString *value : {&fields.sender, &fields.subject, &fields.recipients, &fields.date})
        fuzz::check(value->size() <= 43, "a shortened field longer than 43 characters");

    // The cut loses nothing: its pieces joined by "/" are the text again.
    const QStringList pieces = mailwick::cutSwitches(text);
    fuzz::check(pieces.join(QLatin1Char('/')) == text, "the cut lost characters");
    fuzz::check(text == decodedByQt(bytes), "an argument decoded otherwise than by Qt's UTF-8 decoder");
    const std::string utf8 = text.toStdString();
    for (const QString &piece : pieces) {
        if (piece.startsWith(QLatin1String("type=")))
            fuzz::check(mailwick::readSwitchType(piece.sliced(5).toStdString()) == typeByQt(piece.sliced(5)),
                        "a type read otherwise than by Qt's number reading");
    }

    // The light start answers as the windows part does wherever it answers.
    const mailwick::StartAction action = mailwick::classifyArguments(text);
    switch (mailwick::lightAction(utf8)) {
    case mailwick::LightAction::Notification:
        fuzz::check(action == mailwick::StartAction::Notification, "a notification only to the light start");
        break;
    case mailwick::LightAction::Nothing:
        fuzz::check(action == mailwick::StartAction::Nothing, "nothing asked only to the light start");
        break;
    case mailwick::LightAction::Other:
        break;
    }
    const mailwick::NotificationSwitches switches = mailwick::parseSwitches(text, mailwick::SwitchReading::StartUp);
    fuzz::check(switches.type == mailwick::notificationType(utf8), "the light start reads another type");
    mailwick::applyHandOverText(fields, text);
    return 0;
}
