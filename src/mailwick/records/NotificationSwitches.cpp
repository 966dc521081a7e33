/*
 * Turns argument text into notification switches. The text is cut at each "/" that is followed by
 * a switch prefix, and each piece is decoded from UTF-8 with every character kept. parseSwitches
 * then reads the pieces from the last to the first, so the earliest occurrence of a switch
 * overwrites the later ones. The byte-level cutting and the type reading come from SwitchText, so
 * this reading and the light start's reading agree.
 */
#include "NotificationSwitches.h"

#include "SwitchText.h"
#include "TextHelpers.h"

#include <QStringDecoder>

namespace mailwick {

namespace {

// Every character, a byte order mark at the start too (QString::fromUtf8 drops that one).
QString fromUtf8Whole(std::string_view bytes)
{
    // Stateless keeps no partial sequence from one call to the next, and ConvertInitialBom turns a
    // leading byte order mark into a character instead of dropping it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// The switch a piece names and its value.
std::optional<std::pair<Switch, QString>> switchOf(const QString &piece)
{
    // The prefixes never shadow each other: "skin=" does not start with "s=" and "type=" does not
    // start with "t=". The piece before the first cut is tested too, so a text like "m=x" with no
    // "/" still sets the path.
    for (const SwitchPrefix &a : kSwitchPrefixes) {
        const QLatin1String prefix(a.prefix.data(), qsizetype(a.prefix.size()));
        if (piece.startsWith(prefix))
            return std::pair{a.name, piece.mid(prefix.size())};
    }
    return std::nullopt;
}

void setSwitch(NotificationSwitches &result, Switch name, const QString &value, SwitchReading reading)
{
    const bool startUp = reading == SwitchReading::StartUp;
    switch (name) {
    case Switch::MessagePath: result.messagePath = value; break;
    case Switch::Sender: result.sender = value; break;
    case Switch::Recipients: result.recipients = value; break;
    case Switch::Subject: result.subject = value; break;
    case Switch::Date: result.date = value; break;
    case Switch::Skin: result.skin = startUp ? trimTrailingBlanks(value) : value; break;
    case Switch::Type:
        // A type that is not a valid number, and any type in a hand-over, leaves the field as it
        // was. Combined with the reversed walk, this means the earliest valid "type=" wins, as in
        // notificationType.
        if (const std::optional<int16_t> type = readSwitchType(value.toStdString()); startUp && type)
            result.type = *type;
        break;
    }
}

} // namespace

QString decodeArgument(QByteArrayView bytes)
{
    return fromUtf8Whole(decodeArgumentBytes(std::string_view(bytes.data(), size_t(bytes.size()))));
}

QString joinArguments(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}

QString fromArgumentText(std::string_view argumentText)
{
    return fromUtf8Whole(argumentText);
}

QStringList cutSwitches(const QString &argumentText)
{
    const std::string text = argumentText.toStdString();
    QStringList pieces;
    for (const std::string_view piece : cutSwitchText(text))
        pieces.append(fromUtf8Whole(piece));
    return pieces;
}

NotificationSwitches parseSwitches(const QString &argumentText, SwitchReading reading)
{
    NotificationSwitches result;
    const QStringList pieces = cutSwitches(argumentText);
    // The first of a switch wins: read from the last piece to the first.
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        if (const std::optional<std::pair<Switch, QString>> read = switchOf(*it))
            setSwitch(result, read->first, read->second, reading);
    }
    return result;
}

} // namespace mailwick
