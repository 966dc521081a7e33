#pragma once

// Cutting an mbox into its messages. Each message starts with a "From " line at the start of
// the file or after an empty line. A message is known to be whole when the next one starts;
// the last one of the file only once the file has settled (MboxState.h), since a writer may
// end one of its writes at an empty line inside a message.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace mailwick {

struct MboxSpan {
    qint64 offset = 0; // of its "From " line, in the file
    qint64 length = 0; // up to the next "From " line or the end
};

struct MboxCut {
    QList<MboxSpan> messages;     // each closed by the next "From " line
    std::optional<MboxSpan> last; // the one that runs to the data's end
    qint64 end = 0;               // the file offset after the closed messages
};

// data: the file from offset base on, where a message starts (or the file's end).
MboxCut cutMbox(QByteArrayView data, qint64 base);

// The message as a mail filter would save it: without its "From " line, and ">From " lines
// of the body that the writer quoted given back their "From ".
QByteArray mboxMessageText(QByteArrayView span);

} // namespace mailwick
