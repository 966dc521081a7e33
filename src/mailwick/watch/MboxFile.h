#pragma once

// Cutting an mbox into its messages. Each message starts with a "From " line at the start of
// the file or after an empty line, and a writer ends each with an empty line; a message
// whose end has not been written yet is left for a later look.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace mailwick {

struct MboxSpan {
    qint64 offset = 0; // of its "From " line, in the file
    qint64 length = 0; // up to the next "From " line or the end
};

struct MboxCut {
    QList<MboxSpan> messages; // the whole ones
    qint64 end = 0;           // the file offset after the last whole message
};

// data: the file from offset base on, where a message starts (or the file's end).
MboxCut cutMbox(QByteArrayView data, qint64 base);

// Where the whole messages of an mbox end, from its last bytes (tail, which starts at offset
// tailStart of a file of that size): at the file's end when its last message is closed, else
// where that last message, still being written, begins. An mbox read again after a rewrite
// needs no more than this: none of its messages is new.
qint64 mboxWholeEnd(QByteArrayView tail, qint64 tailStart, qint64 size);

// The message as a mail filter would save it: without its "From " line, and ">From " lines
// of the body that the writer quoted given back their "From ".
QByteArray mboxMessageText(QByteArrayView span);

} // namespace mailwick
