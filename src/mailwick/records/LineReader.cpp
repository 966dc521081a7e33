/*
 * Holds the slow path of LineReader. nextFromFile takes over when the inline next() finds no whole
 * line in the buffer. It refills through fill, which reads via readSome from either a QIODevice or
 * a descriptor limited to the length given. The window m_begin..m_end and m_bufferOffset map the
 * buffer to file offsets. m_skipping carries the rest of a cut line across refills.
 */
#include "LineReader.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace mailwick {

LineReader::LineReader(QIODevice &device, qsizetype blockSize, qsizetype maxLine, QByteArray spare)
    : m_device(&device), m_buffer(std::move(spare)), m_blockSize(blockSize), m_maxLine(qMax<qsizetype>(maxLine, 1))
{
    // A spare buffer is reused as given, resized to one block.
    m_buffer.resize(m_blockSize);
}

LineReader::LineReader(int fd, qint64 length, qsizetype blockSize, qsizetype maxLine, QByteArray spare)
    : m_fd(fd), m_left(qMax<qint64>(length, 0)), m_buffer(std::move(spare)), m_blockSize(blockSize),
      m_maxLine(qMax<qsizetype>(maxLine, 1))
{
    m_buffer.resize(m_blockSize);
}

qint64 LineReader::readSome(char *data, qint64 maxSize)
{
    if (m_device)
        return m_device->read(data, maxSize);
    // What the file held when its size was taken, and no more: the end needs no read of its own.
    maxSize = qMin(maxSize, m_left);
    if (maxSize == 0)
        return 0;
    for (;;) {
        const ssize_t got = ::read(m_fd, data, size_t(maxSize));
        if (got >= 0) {
            // m_left stops reading at the given length: with length 100, a first read of 60 leaves
            // at most 40 for the next.
            m_left -= got;
            return got;
        }
        // An interrupted read is retried. Any other error returns -1, which fill records as a
        // failure.
        if (errno != EINTR)
            return -1;
    }
}

bool LineReader::fill()
{
    if (m_atEnd)
        return false;
    // Keep the unfinished line at the front; grow only when one line fills the whole buffer.
    if (m_begin > 0) {
        // Moving the unfinished line to the front while adding m_begin to m_bufferOffset keeps the
        // reported file offsets correct.
        std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, size_t(m_end - m_begin));
        m_bufferOffset += m_begin;
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    const qint64 got = readSome(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got <= 0) {
        m_atEnd = true;
        // Zero means end of data and negative means an error. Either way, m_atEnd stops any
        // further read.
        m_failed = got < 0;
        return false;
    }
    m_end += got;
    return true;
}

bool LineReader::nextFromFile(QByteArrayView &line)
{
    qsizetype searchFrom = m_begin;
    for (;;) {
        const char *start = m_buffer.constData() + searchFrom;
        const void *lf = std::memchr(start, '\n', size_t(m_end - searchFrom));
        // While skipping, the first LF ends the remainder of the cut line, and the search restarts
        // just after it.
        if (lf && m_skipping) {
            // The end of a cut line: what follows is the next line.
            m_skipping = false;
            m_begin = static_cast<const char *>(lf) - m_buffer.constData() + 1;
            searchFrom = m_begin;
            continue;
        }
        if (lf && takeWholeLine(static_cast<const char *>(lf) - m_buffer.constData(), line))
            return true;
        // No LF while skipping: the whole buffered tail belongs to the cut line and is dropped.
        if (m_skipping) {
            m_begin = m_end; // nothing of the cut line is kept
        } else if (m_end - m_begin > m_maxLine) {
            // With m_maxLine 4 and "abcdefg" buffered without an LF, this returns "abcd". "efg"
            // and anything else up to the next LF are then skipped.
            line = QByteArrayView(m_buffer.constData() + m_begin, m_maxLine);
            m_cut = true;
            m_crLf = false;
            m_ended = false;
            m_lineStart = m_bufferOffset + m_begin;
            m_lineEnd = m_lineStart + m_maxLine;
            m_skipping = true;
            m_begin += m_maxLine;
            return true;
        }
        // fill moves the unfinished line to offset 0, so m_begin + scanned afterwards points just
        // past the bytes already searched, and they are not searched again.
        const qsizetype scanned = m_end - m_begin;
        if (!fill()) {
            if (m_begin == m_end || m_skipping)
                return false;
            // The last line of a file that does not end with a line end.
            qsizetype contentEnd = m_end;
            // A CR just before the end of data is left out of the line. m_lineEnd still counts it.
            if (m_buffer[contentEnd - 1] == '\r')
                --contentEnd;
            m_crLf = false;
            m_cut = false;
            m_ended = false;
            line = QByteArrayView(m_buffer.constData() + m_begin, contentEnd - m_begin);
            m_lineStart = m_bufferOffset + m_begin;
            m_lineEnd = m_bufferOffset + m_end;
            m_begin = m_end;
            return true;
        }
        searchFrom = m_begin + scanned;
    }
}

bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        char b = prefix[i];
        // Only ASCII A–Z are folded. Every other byte must match exactly.
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

} // namespace mailwick
