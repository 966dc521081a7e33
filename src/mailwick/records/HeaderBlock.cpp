#include "HeaderBlock.h"

#include "FileCopy.h"
#include "LineReader.h"
#include "TextDecoding.h"
#include "TextHelpers.h"

#include "ArrivalTime.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

namespace {

// The lines of a block without their line ends; a final line end adds no empty line.
QList<QByteArrayView> blockLines(QByteArrayView block)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < block.size()) {
        qsizetype lf = block.indexOf('\n', start);
        const qsizetype next = lf < 0 ? block.size() : lf + 1;
        if (lf < 0)
            lf = block.size();
        qsizetype end = lf;
        if (end > start && block[end - 1] == '\r')
            --end;
        lines.append(block.sliced(start, end - start));
        start = next;
    }
    return lines;
}

QByteArrayView lineEndBytes(LineEnd style)
{
    return style == LineEnd::CrLf ? QByteArrayView("\r\n") : QByteArrayView("\n");
}

bool isContinuation(QByteArrayView line)
{
    return !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
}

bool nameEquals(QByteArrayView name, QByteArrayView wanted)
{
    return name.size() == wanted.size() && startsWithIgnoringCase(name, wanted);
}

// The block as lines in the given style; empty lines are dropped, since one would end the
// header block early and turn the header lines after it into body. So are the CRs that end
// a line: before an LF they would make a line of CRs an empty CR LF line.
QByteArray normalisedBlock(QByteArrayView block, LineEnd style)
{
    QByteArray result;
    result.reserve(block.size() + 64);
    for (QByteArrayView line : blockLines(block)) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        result.append(line);
        result.append(lineEndBytes(style));
    }
    return result;
}

// A header block longer than this is no header block a mail program wrote: the file reads as
// one without an empty line (no fields; a rewrite keeps all of it as body).
constexpr qsizetype kMaxHeaderBlock = 1 << 20;

struct ScannedHeader {
    bool found = false;       // the file has an empty line within the bound
    QByteArray block;         // the header lines with their line ends
    qint64 bodyStart = 0;     // the first byte after the empty line
    LineEnd style = LineEnd::Lf; // that of the file's first line end
};

// The header block of the open file, read line by line with bounded memory.
ScannedHeader scanHeader(QIODevice &file)
{
    ScannedHeader header;
    LineReader reader(file, 64 * 1024, kMaxHeaderBlock);
    QByteArrayView line;
    bool first = true;
    while (reader.next(line)) {
        if (first && reader.lineEndedWithCr())
            header.style = LineEnd::CrLf;
        first = false;
        if (reader.lineWasCut() || header.block.size() > kMaxHeaderBlock)
            break;
        // A lone CR that ends the file is no empty line: the block needs its line end.
        if (line.isEmpty() && reader.lineWasEnded()) {
            header.found = true;
            header.bodyStart = reader.lineEnd();
            return header;
        }
        header.block.append(line);
        header.block.append(reader.lineEndedWithCr() ? "\r\n" : "\n");
    }
    header.block.clear();
    return header;
}

} // namespace

LineEnd lineEndStyle(QByteArrayView data)
{
    const qsizetype lf = data.indexOf('\n');
    return lf > 0 && data[lf - 1] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
}

std::optional<HeaderEnd> findHeaderEnd(QByteArrayView data)
{
    qsizetype lineStart = 0;
    while (lineStart < data.size()) {
        const void *found = std::memchr(data.data() + lineStart, '\n', size_t(data.size() - lineStart));
        if (!found)
            return std::nullopt;
        const qsizetype lf = static_cast<const char *>(found) - data.data();
        if (lf == lineStart || (lf == lineStart + 1 && data[lineStart] == '\r'))
            return HeaderEnd{lineStart, lf + 1};
        lineStart = lf + 1;
    }
    return std::nullopt;
}

QByteArray readHeaderBlock(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return scanHeader(file).block;
}

QString headerField(QByteArrayView block, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    for (const QByteArrayView line : blockLines(block)) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || !nameEquals(line.first(colon), wanted))
            continue;
        // The blank after the colon is trimmed with the others rather than cut blindly, so a
        // line written without it keeps the first character of its value.
        return trimBlanks(decodeMessageText(line.sliced(colon + 1)));
    }
    return {};
}

QByteArray setHeaderField(QByteArrayView block, const QString &name, const QString &value)
{
    const LineEnd style = lineEndStyle(block);
    const QByteArray wanted = name.toUtf8();
    // A value is one line: a line end inside it would end the field or the whole block.
    QString oneLine = value;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    QByteArray result = wanted + ": " + oneLine.toUtf8();
    result.append(lineEndBytes(style));
    bool inField = false;
    for (const QByteArrayView line : blockLines(block)) {
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // A folded continuation (leading blank or tab, or no colon at all) belongs to the field
        // of the line before it.
        if (!isContinuation(line) && colon >= 0)
            inField = nameEquals(line.first(colon), wanted);
        if (!inField) {
            result.append(line);
            result.append(lineEndBytes(style));
        }
    }
    return result;
}

bool replaceHeaderBlock(const QString &path, QByteArrayView block)
{
    // The new file is written beside the old one and renamed over it, so a crash at any
    // moment leaves the old file or the new one, never a mix. A link is not followed: the
    // program writes only files of its own.
    const QByteArray name = QFile::encodeName(path);
    const int oldFd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (oldFd < 0)
        return false;
    QFile old;
    struct stat oldInfo {};
    struct timespec arrival {};
    if (::fstat(oldFd, &oldInfo) != 0 || !S_ISREG(oldInfo.st_mode) || !arrivalStamp(oldFd, arrival)
        || !old.open(oldFd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(oldFd);
        return false;
    }

    const ScannedHeader header = scanHeader(old);
    const LineEnd style = header.style;
    if (!old.seek(header.bodyStart))
        return false;

    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    QByteArray temporary = folder + "/." + QFile::encodeName(QFileInfo(path).fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray head = normalisedBlock(block, style);
    head.append(lineEndBytes(style));
    // The new file keeps the old one's permissions and, as its modification time, the old
    // arrival time, which the arrival-time reading prefers to the new creation time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, arrival};
    bool written = writeAll(fd, head.constData(), head.size()) && copyRest(old, fd)
                   && ::fchmod(fd, oldInfo.st_mode & 07777) == 0 && ::futimens(fd, times) == 0
                   && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    // The path must still name the file that was read, or another writer's work would be lost.
    struct stat now {};
    if (!written || ::lstat(name.constData(), &now) != 0 || now.st_dev != oldInfo.st_dev
        || now.st_ino != oldInfo.st_ino || ::rename(temporary.constData(), name.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd); // the rename itself survives a crash
        ::close(folderFd);
    }
    return true;
}

} // namespace mailwick
