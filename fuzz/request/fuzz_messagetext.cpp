// The request's header reading of a message text, the decoding of an argument, the
// command-line cut and the switches of a hand-over text, on any bytes.

#include "FuzzSupport.h"

#include "app/CommandLine.h"
#include "records/NotificationSwitches.h"
#include "request/Request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = mailwick::decodeArgument(bytes);
    fuzz::check(text.size() <= bytes.size() && (text.isEmpty() == bytes.isEmpty()),
                "an argument decoded to more characters than bytes, or to nothing");

    mailwick::RequestFields fields;
    fields.SadrzajPoruke = text;
    mailwick::applyMessageText(fields);
    for (const QString *value : {&fields.od, &fields.predmet, &fields.za, &fields.datum})
        fuzz::check(value->size() <= text.size() && !value->contains(QLatin1Char('\n')),
                    "a field that is not part of one line");
    mailwick::shortenFields(fields);
    for (const QString *value : {&fields.od, &fields.predmet, &fields.za, &fields.datum})
        fuzz::check(value->size() <= 43, "a shortened field longer than 43 characters");

    // The cut loses nothing: its pieces joined by "/" are the text again.
    const QStringList pieces = mailwick::cutSwitches(text);
    fuzz::check(pieces.join(QLatin1Char('/')) == text, "the cut lost characters");
    mailwick::classifyArguments(text);
    mailwick::parseSwitches(text, mailwick::SwitchReading::StartUp);
    mailwick::applyHandOverText(fields, text);
    return 0;
}
