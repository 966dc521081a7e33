#include "HeaderBlock.h"

#include "LineReader.h"
#include "TextDecoding.h"
#include "TextHelpers.h"

#include <QFile>
#include <QList>

#include <cstring>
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
// header block early and turn the header lines after it into body.
QByteArray normalisedBlock(QByteArrayView block, LineEnd style)
{
    QByteArray result;
    result.reserve(block.size() + 64);
    for (const QByteArrayView line : blockLines(block)) {
        if (line.isEmpty())
            continue;
        result.append(line);
        result.append(lineEndBytes(style));
    }
    return result;
}

bool writeAll(QFile &file, const QByteArray &content)
{
    if (!file.seek(0) || file.write(content) != content.size() || !file.flush())
        return false;
    return file.resize(content.size()) && ::fsync(file.handle()) == 0;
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
    LineReader reader(file, 64 * 1024);
    QByteArray block;
    QByteArrayView line;
    while (reader.next(line)) {
        if (line.isEmpty())
            return block;
        block.append(line);
        block.append(reader.lineEndedWithCr() ? "\r\n" : "\n");
    }
    return {};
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
    // Rewritten in place rather than replaced by a new file: the file's creation time is the
    // message's arrival time, and a new file would lose it.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;

    const std::optional<HeaderEnd> end = findHeaderEnd(old);
    const QByteArrayView body = end ? QByteArrayView(old).sliced(end->bodyStart) : QByteArrayView(old);
    const LineEnd style = lineEndStyle(old);

    QByteArray content = normalisedBlock(block, style);
    content.reserve(content.size() + 2 + body.size());
    content.append(lineEndBytes(style));
    content.append(body);
    if (content == old)
        return true;
    if (writeAll(file, content))
        return true;
    // Put the old bytes back: they fitted before, so they fit again.
    writeAll(file, old);
    return false;
}

} // namespace mailwick
