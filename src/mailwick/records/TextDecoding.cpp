#include "TextDecoding.h"

#include <QStringDecoder>

namespace mailwick {

QString decodeMessageText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes.data(), bytes.size());
    return text;
}

} // namespace mailwick
