#include "TextDecoding.h"

#include <QStringDecoder>

#include <algorithm>

namespace mailwick {

QString decodeMessageText(QByteArrayView bytes)
{
    // Plain ASCII, as most header values are, reads the same in either: no decoder needed.
    if (!bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes.data(), bytes.size());
    return text;
}

} // namespace mailwick
