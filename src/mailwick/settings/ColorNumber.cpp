/*
 * Reads a stored colour setting as a 32-bit number from decimal or "&H" hexadecimal text, and
 * writes it back as unsigned decimal.
 */
#include "ColorNumber.h"

#include <limits>

namespace mailwick {

namespace {

bool allIn(const QString &text, bool (*allowed)(char16_t))
{
    for (const QChar c : text) {
        if (!allowed(c.unicode()))
            return false;
    }
    // Empty text fails, so "", a lone "-" and a bare "&H" are no number.
    return !text.isEmpty();
}

bool isDecimalDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c)
{
    return isDecimalDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

std::optional<quint32> colorNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        QString digits = t.mid(2);
        if (digits.endsWith(QLatin1Char('&')))
            digits.chop(1);
        if (digits.size() > 8 || !allIn(digits, isHexDigit))
            return std::nullopt;
        return digits.toUInt(nullptr, 16);
    }
    const bool negative = t.startsWith(QLatin1Char('-'));
    const QString digits = negative ? t.mid(1) : t;
    // Ten digits hold every 32-bit value without overflowing toLongLong. Negatives down to the
    // signed 32-bit minimum pass, and the cast wraps them: "-2147483624" becomes 0x80000018, the
    // tooltip background system colour.
    if (digits.size() > 10 || !allIn(digits, isDecimalDigit))
        return std::nullopt;
    const qint64 value = digits.toLongLong() * (negative ? -1 : 1);
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return static_cast<quint32>(value);
}

QString colorNumberText(quint32 number)
{
    // The text is unsigned, so a system colour read as a negative value is written back in its
    // positive form.
    return QString::number(number);
}

} // namespace mailwick
