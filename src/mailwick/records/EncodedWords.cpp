// GLib names a struct member "signals", which Qt defines as a keyword: GMime comes first.
#include <gmime/gmime.h>

#include "EncodedWords.h"

#include <QRegularExpression>

#include <mutex>

namespace mailwick {

namespace {

// GMime joins the text of neighbouring base64 words before decoding it, so the padding that
// ends one word ("...0L0=") stops the decoder there and every later word is lost. Each word
// decodes on its own, as RFC 2047 says: the neighbours of one charset are put into one word
// here first (which also keeps a character split between two words whole).
QString joinBase64Neighbours(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("=\\?([^?\\s]+)\\?[Bb]\\?([A-Za-z0-9+/=]*)\\?="));
    static const QRegularExpression blanks(QStringLiteral("^[ \\t\\r\\n]*$"));
    QString result;
    qsizetype done = 0;      // text before this is in result
    qsizetype runStart = -1; // the run of neighbours being gathered: where it starts and ends
    qsizetype runEnd = 0;
    QString charset;
    QByteArray bytes;        // its decoded bytes
    int words = 0;
    const auto endRun = [&] {
        if (runStart < 0)
            return;
        result += text.mid(done, runStart - done);
        if (words > 1)
            result += QStringLiteral("=?%1?B?%2?=").arg(charset, QString::fromLatin1(bytes.toBase64()));
        else
            result += text.mid(runStart, runEnd - runStart);
        done = runEnd;
        runStart = -1;
        words = 0;
        bytes.clear();
    };
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto decoded = QByteArray::fromBase64Encoding(m.captured(2).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) { // a broken word stays as it stands, between runs
            endRun();
            continue;
        }
        const bool neighbour = runStart >= 0
            && m.captured(1).compare(charset, Qt::CaseInsensitive) == 0
            && blanks.match(text.mid(runEnd, m.capturedStart() - runEnd)).hasMatch();
        if (!neighbour) {
            endRun();
            runStart = m.capturedStart();
            charset = m.captured(1);
        }
        bytes += *decoded;
        ++words;
        runEnd = m.capturedEnd();
    }
    endRun();
    return result + text.mid(done);
}

} // namespace

QString decodeEncodedWords(const QString &headerText)
{
    // Most fields carry no encoded word; they need no decoder at all.
    if (!headerText.contains(QLatin1String("=?")))
        return headerText;

    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });

    const QByteArray utf8 = joinBase64Neighbours(headerText).toUtf8();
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
