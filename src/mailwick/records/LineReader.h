#pragma once

// Reads a file line by line in large blocks, so a message of tens of megabytes is scanned at
// the speed of the disk and with bounded memory. A line ends at LF; a CR before the LF
// belongs to the line end, so CR LF and LF files read alike. A line longer than the limit is
// returned cut to the limit (lineWasCut) and the rest of it is skipped, so a file without
// line ends never fills memory.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <cstring>
#include <utility>

namespace mailwick {

class LineReader {
public:
    static constexpr qsizetype kDefaultMaxLine = 1 << 20;
    explicit LineReader(QIODevice &device, qsizetype blockSize = 1 << 20,
                        qsizetype maxLine = kDefaultMaxLine, QByteArray spare = {});
    // Reads an open descriptor it does not own, from where it stands, no further than length
    // bytes (the size the caller found): a small file takes one read and no device.
    LineReader(int fd, qint64 length, qsizetype blockSize, qsizetype maxLine = kDefaultMaxLine,
               QByteArray spare = {});

    // The buffer, for a reader of the next file: one buffer for many files keeps a block per
    // file from splitting the heap among the small texts read from each.
    QByteArray takeBuffer() { return std::move(m_buffer); }

    // The next line without its line end; false at the end of the file or on a read error.
    // The view stays valid until the next call. A whole line in the buffer, the common case,
    // is found here, without a call: readers go through every line of a message.
    bool next(QByteArrayView &line)
    {
        if (!m_skipping) {
            const char *begin = m_buffer.constData() + m_begin;
            const void *lf = std::memchr(begin, '\n', size_t(m_end - m_begin));
            if (lf && takeWholeLine(static_cast<const char *>(lf) - m_buffer.constData(), line))
                return true;
        }
        return nextFromFile(line);
    }

    // The line last returned was longer than the limit; lineEnd is then unknown.
    bool lineWasCut() const { return m_cut; }
    // Offset in the file of the line last returned, and of the byte after its line end.
    qint64 lineStart() const { return m_lineStart; }
    qint64 lineEnd() const { return m_lineEnd; }
    // The line last returned ended with CR LF.
    bool lineEndedWithCr() const { return m_crLf; }
    // The line last returned ended with an LF: not cut, and not the unfinished last line.
    bool lineWasEnded() const { return m_ended; }
    bool failed() const { return m_failed; }

private:
    // The line from m_begin to the line feed at lfIndex, when it is within the limit.
    bool takeWholeLine(qsizetype lfIndex, QByteArrayView &line)
    {
        qsizetype contentEnd = lfIndex;
        m_crLf = contentEnd > m_begin && m_buffer.constData()[contentEnd - 1] == '\r';
        contentEnd -= m_crLf;
        if (contentEnd - m_begin > m_maxLine)
            return false;
        line = QByteArrayView(m_buffer.constData() + m_begin, contentEnd - m_begin);
        m_cut = false;
        m_ended = true;
        m_lineStart = m_bufferOffset + m_begin;
        m_lineEnd = m_bufferOffset + lfIndex + 1;
        m_begin = lfIndex + 1;
        return true;
    }

    bool nextFromFile(QByteArrayView &line);
    bool fill();
    qint64 readSome(char *data, qint64 maxSize);

    QIODevice *m_device = nullptr;
    int m_fd = -1;
    qint64 m_left = 0; // bytes the descriptor may still give
    QByteArray m_buffer;
    qsizetype m_blockSize;
    qsizetype m_maxLine;
    bool m_cut = false;
    bool m_skipping = false; // inside the rest of a cut line
    qsizetype m_begin = 0; // first unread byte in the buffer
    qsizetype m_end = 0;   // one past the last valid byte in the buffer
    qint64 m_bufferOffset = 0; // file offset of m_buffer[0]
    qint64 m_lineStart = 0;
    qint64 m_lineEnd = 0;
    bool m_crLf = false;
    bool m_ended = false;
    bool m_atEnd = false;
    bool m_failed = false;
};

// True when the view starts with the prefix, letters compared without regard to case (ASCII).
bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix);

} // namespace mailwick
