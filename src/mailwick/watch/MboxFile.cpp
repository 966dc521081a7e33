#include "MboxFile.h"

namespace mailwick {

namespace {

bool startsFromLine(QByteArrayView data, qsizetype at)
{
    return data.size() - at >= 5 && data.sliced(at, 5) == QByteArrayView("From ");
}

} // namespace

MboxCut cutMbox(QByteArrayView data, qint64 base)
{
    MboxCut cut;
    cut.end = base;
    // Where each message starts: the first line, and each "From " line after an empty line.
    QList<qsizetype> starts;
    qsizetype at = 0;
    while (at < data.size() && (data[at] == '\n' || data[at] == '\r'))
        ++at; // blank lines left before the first message
    if (!startsFromLine(data, at))
        return cut;
    starts.append(at);
    for (qsizetype i = at; i + 1 < data.size(); ++i) {
        if (data[i] != '\n')
            continue;
        const bool blankBefore = (i >= 1 && data[i - 1] == '\n') || (i >= 2 && data[i - 1] == '\r' && data[i - 2] == '\n');
        if (blankBefore && startsFromLine(data, i + 1))
            starts.append(i + 1);
    }
    for (qsizetype k = 0; k + 1 < starts.size(); ++k) {
        cut.messages.append({base + starts[k], qint64(starts[k + 1] - starts[k])});
        cut.end = base + starts[k + 1];
    }
    cut.last = MboxSpan{base + starts.last(), qint64(data.size() - starts.last())};
    return cut;
}

QByteArray mboxMessageText(QByteArrayView span)
{
    qsizetype bodyStart = span.indexOf('\n');
    bodyStart = bodyStart < 0 ? span.size() : bodyStart + 1;
    QByteArray text;
    text.reserve(span.size() - bodyStart);
    qsizetype at = bodyStart;
    while (at < span.size()) {
        qsizetype lineEnd = span.indexOf('\n', at);
        lineEnd = lineEnd < 0 ? span.size() : lineEnd + 1;
        QByteArrayView line = span.sliced(at, lineEnd - at);
        // ">From " and ">>From ": one level of quoting comes off (mboxrd).
        qsizetype quotes = 0;
        while (quotes < line.size() && line[quotes] == '>')
            ++quotes;
        if (quotes > 0 && line.sliced(quotes).startsWith("From "))
            line = line.sliced(1);
        text.append(line.data(), line.size());
        at = lineEnd;
    }
    // The empty line that separates it from the next message is the mailbox's, not its own.
    if (text.endsWith("\n\n"))
        text.chop(1);
    return text;
}

} // namespace mailwick
