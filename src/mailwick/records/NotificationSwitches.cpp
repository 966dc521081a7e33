#include "NotificationSwitches.h"

#include "TextDecoding.h"
#include "TextHelpers.h"

#include <array>
#include <cmath>
#include <limits>

namespace mailwick {

namespace {

constexpr std::array kSwitchPrefixes{"m=", "f=", "t=", "s=", "d=", "skin=", "type="};

bool startsWithSwitchPrefix(const QString &text, qsizetype from)
{
    for (const char *prefix : kSwitchPrefixes) {
        if (QStringView(text).mid(from).startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

bool startsWithSwitchPrefix(QByteArrayView bytes, qsizetype from)
{
    for (const char *prefix : kSwitchPrefixes) {
        if (bytes.sliced(from).startsWith(prefix))
            return true;
    }
    return false;
}

// "type=": a decimal number with blanks allowed around it, rounded down; anything else,
// or a value outside the 16-bit range, leaves the type as it was.
void readType(const QString &value, qint16 &type)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return;
    const double whole = std::floor(number);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        return;
    type = static_cast<qint16>(whole);
}

} // namespace

QString decodeArgument(QByteArrayView bytes)
{
    QString text;
    qsizetype start = 0;
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        if (bytes[i] == '/' && startsWithSwitchPrefix(bytes, i + 1)) {
            text += decodeMessageText(bytes.sliced(start, i - start));
            start = i;
        }
    }
    text += decodeMessageText(bytes.sliced(start));
    return text;
}

QString joinArguments(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}


QStringList cutSwitches(const QString &argumentText)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < argumentText.size(); ++i) {
        if (argumentText[i] == QLatin1Char('/') && startsWithSwitchPrefix(argumentText, i + 1)) {
            pieces.append(argumentText.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(argumentText.mid(start));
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
        else if (reading == SwitchReading::StartUp && piece.startsWith(QLatin1String("type=")))
            readType(value("type="), result.type);
    }
    return result;
}

} // namespace mailwick
