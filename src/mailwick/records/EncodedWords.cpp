// GLib names a struct member "signals", which Qt defines as a keyword: GMime comes first.
#include <gmime/gmime.h>

#include "EncodedWords.h"

#include <mutex>

namespace mailwick {

QString decodeEncodedWords(const QString &headerText)
{
    // Most fields carry no encoded word; they need no decoder at all.
    if (!headerText.contains(QLatin1String("=?")))
        return headerText;

    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });

    const QByteArray utf8 = headerText.toUtf8();
    // GMime's own header decoder: it knows the charsets and the RFC 2047 rules (encoded words
    // separated only by blanks join, malformed words stay as they are).
    char *decoded = g_mime_utils_header_decode_text(nullptr, utf8.constData());
    if (!decoded)
        return headerText;
    const QString result = QString::fromUtf8(decoded);
    g_free(decoded);
    return result;
}

} // namespace mailwick
