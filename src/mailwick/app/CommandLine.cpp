#include "CommandLine.h"

#include "Usage.h"

#include <string>

namespace mailwick {

namespace {

// The text as the table reads it, one byte per UTF-16 unit: each unit folded as Qt's
// comparison without regard to case folds it ("\u017F" is "s"), a byte above ASCII for
// whatever does not fold into ASCII.
StartReading readFolded(const QString &argumentText)
{
    std::string folded;
    folded.reserve(size_t(argumentText.size()));
    for (const QChar c : argumentText) {
        const char32_t unit = QChar::toCaseFolded(char32_t(c.unicode()));
        folded.push_back(unit < 0x80 ? char(unit) : '\x80');
    }
    return readStartSwitches(folded);
}

} // namespace

StartAction classifyArguments(const QString &argumentText)
{
    return readFolded(argumentText).action;
}

std::optional<qint64> quietMinutes(const QString &argumentText)
{
    return readFolded(argumentText).quietMinutes;
}

QString quietUsageLine()
{
    return QStringLiteral("Usage: mailwick -Quiet [MINUTES] | -Resume  (MINUTES: a whole number "
                          "from 1 to %1; without it, quiet until -Resume)")
        .arg(kMaxQuietMinutes);
}

QString helpText()
{
    QString usage = QString::fromUtf8(usageText());
    usage.chop(1); // its last line feed
    return usage;
}

} // namespace mailwick
