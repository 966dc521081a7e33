#include "NotificationSwitches.h"

#include "SwitchText.h"
#include "TextHelpers.h"

#include <QStringDecoder>

namespace mailwick {

namespace {

// Every character, a byte order mark at the start too (QString::fromUtf8 drops that one).
QString fromUtf8Whole(std::string_view bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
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
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        const QString &piece = *it;
        const auto value = [&](const char *prefix) { return piece.mid(qsizetype(qstrlen(prefix))); };
        if (piece.startsWith(QLatin1String("m=")))
            result.messagePath = value("m=");
        else if (piece.startsWith(QLatin1String("f=")))
            result.sender = value("f=");
        else if (piece.startsWith(QLatin1String("t=")))
            result.recipients = value("t=");
        else if (piece.startsWith(QLatin1String("s=")))
            result.subject = value("s=");
        else if (piece.startsWith(QLatin1String("d=")))
            result.date = value("d=");
        else if (piece.startsWith(QLatin1String("skin=")))
            result.skin = reading == SwitchReading::StartUp ? trimTrailingBlanks(value("skin="))
                                                            : value("skin=");
        else if (reading == SwitchReading::StartUp && piece.startsWith(QLatin1String("type="))) {
            if (const std::optional<int16_t> type = readSwitchType(value("type=").toStdString()))
                result.type = *type;
        }
    }
    return result;
}

} // namespace mailwick
