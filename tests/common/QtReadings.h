#pragma once

// Qt's own readings of a command line's bytes, which the plain readings of the light start
// must agree with: the UTF-8 decoder (Latin-1 where it finds an error), switch value by switch
// value, and the number reading of a "type=" value.

#include "records/SwitchText.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace mailwick::test {

inline QString decodedByQt(QByteArrayView bytes)
{
    QString text;
    qsizetype start = 0;
    const std::string_view all(bytes.data(), size_t(bytes.size()));
    for (qsizetype i = 1; i <= bytes.size(); ++i) {
        if (i == bytes.size() || (bytes[i] == '/' && startsWithSwitchPrefix(all, size_t(i) + 1))) {
            const QByteArrayView piece = bytes.sliced(start, i - start);
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = utf8.decode(piece);
            text += utf8.hasError() ? QString::fromLatin1(piece) : decoded;
            start = i;
        }
    }
    return text;
}

inline std::optional<int16_t> typeByQt(const QString &value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    const double whole = std::floor(number);
    if (whole < std::numeric_limits<int16_t>::min() || whole > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return int16_t(whole);
}

} // namespace mailwick::test
