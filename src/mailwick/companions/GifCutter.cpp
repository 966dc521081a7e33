#include "GifCutter.h"

namespace mailwick {

namespace {

const QByteArray kFrameMarker("\x00\x21\xF9", 3);
constexpr char kTrailer = '\x3B';
constexpr int kScreenDescriptorEnd = 13; // "GIF89a" and the logical screen descriptor

int byteAt(const QByteArray &b, qsizetype i)
{
    return static_cast<uchar>(b.at(i));
}

int word(const QByteArray &b, qsizetype i)
{
    return byteAt(b, i) | byteAt(b, i + 1) << 8;
}

void putWord(QByteArray &b, qsizetype i, int value)
{
    b[i] = char(value & 0xFF);
    b[i + 1] = char(value >> 8 & 0xFF);
}

bool isGif(const QByteArray &b)
{
    return b.size() >= kScreenDescriptorEnd && b.startsWith("GIF8");
}

// Skips data sub-blocks from pos (a length byte, that many bytes, ... up to a length of 0);
// returns the position after them, or -1 when they run past the end.
qsizetype skipSubBlocks(const QByteArray &b, qsizetype pos)
{
    while (pos < b.size()) {
        const int length = byteAt(b, pos);
        pos += 1 + length;
        if (length == 0)
            return pos;
    }
    return -1;
}

// Position of the 21 that opens the first graphic control extension, found by walking the
// blocks before it; -1 when the walk meets anything else first. A file without a looping
// extension has its colour table right before that block, so a marker search alone would
// miss it unless the last colour happens to end in 00.
qsizetype firstControlByWalking(const QByteArray &b, qsizetype &tableEnd)
{
    if (!isGif(b))
        return -1;
    qsizetype pos = kScreenDescriptorEnd;
    const int packed = byteAt(b, 10);
    if (packed & 0x80)
        pos += 3 * (qsizetype(1) << ((packed & 7) + 1));
    tableEnd = pos;
    while (pos + 1 < b.size() && byteAt(b, pos) == 0x21) {
        if (byteAt(b, pos + 1) == 0xF9)
            return pos;
        pos = skipSubBlocks(b, pos + 2); // another extension
        if (pos < 0)
            return -1;
    }
    return -1;
}

// The frame's image descriptor (2C): after the control extension and any other extensions
// that writers put between the two (ImageMagick does); -1 when there is none in reach.
qsizetype imageDescriptor(const QByteArray &blocks)
{
    qsizetype pos = skipSubBlocks(blocks, 1); // the control extension's own block
    while (pos >= 0 && pos + 1 < blocks.size() && byteAt(blocks, pos) == 0x21)
        pos = skipSubBlocks(blocks, pos + 2);
    if (pos < 0 || pos + 9 >= blocks.size() || byteAt(blocks, pos) != 0x2C)
        return -1;
    return pos;
}

// One frame as a GIF of its own: the common header (which ends with the 21 of the frame's
// control extension) and the frame's blocks from the F9 on. The frame becomes its own
// logical screen at 0, 0, and its offset is returned beside it.
bool makeFrame(const QByteArray &header, QByteArray blocks, GifFrame &frame, qint64 &pixels)
{
    // F9, size, flags, delay (2), ...
    if (blocks.size() < 5)
        return false;
    frame.delayMs = word(blocks, 3) * 10;

    QByteArray head = header;
    // 2C, left (2), top (2), width (2), height (2), flags
    const qsizetype descriptor = imageDescriptor(blocks);
    if (descriptor >= 0 && isGif(head)) {
        frame.xOffset = word(blocks, descriptor + 1);
        frame.yOffset = word(blocks, descriptor + 3);
        putWord(head, 6, word(blocks, descriptor + 5));
        putWord(head, 8, word(blocks, descriptor + 7));
        putWord(blocks, descriptor + 1, 0);
        putWord(blocks, descriptor + 3, 0);
    }
    if (blocks.endsWith(kTrailer))
        blocks.chop(1);
    pixels = isGif(head) ? qint64(word(head, 6)) * word(head, 8) : 0;
    frame.gif = head + blocks + kTrailer;
    return true;
}

} // namespace

int gifRepeatCount(const QByteArray &file)
{
    for (const char *identifier : {"NETSCAPE2.0", "ANIMEXTS1.0"}) {
        const QByteArray extension = QByteArray("\x21\xFF\x0B", 3) + identifier;
        for (qsizetype p = file.indexOf(extension); p >= 0; p = file.indexOf(extension, p + 1)) {
            const qsizetype sub = p + extension.size();
            // sub-block of 3 bytes: 01, then the count
            if (sub + 3 < file.size() && byteAt(file, sub) == 3 && byteAt(file, sub + 1) == 1)
                return word(file, sub + 2);
        }
    }
    return kNoLooping;
}

CutGif cutAnimatedGif(const QByteArray &file)
{
    CutGif cut;
    cut.repeatCount = gifRepeatCount(file);

    qsizetype tableEnd = -1;
    qsizetype control = firstControlByWalking(file, tableEnd);
    // Only the screen descriptor and colour table are repeated in every frame.
    QByteArray header = control >= 0 ? file.left(tableEnd) + '\x21' : QByteArray();
    if (control < 0) {
        const qsizetype marker = file.indexOf(kFrameMarker);
        if (marker >= 0) {
            control = marker + 1;
            header = file.left(control + 1);
        }
    }
    if (control < 0) {
        if (file.size() > kMaxGifFrameBytes
            || (isGif(file) && qint64(word(file, 6)) * word(file, 8) > kMaxGifPixels))
            cut.refused = true;
        else if (!file.isEmpty())
            cut.frames.append(GifFrame{file, 0, 0, 0});
        return cut;
    }
    if (header.size() > kMaxGifHeaderBytes) {
        cut.refused = true;
        return cut;
    }

    qint64 pixels = 0;
    const auto add = [&](qsizetype from, qsizetype to) {
        if (to - from > kMaxGifFrameBytes)
            return false;
        GifFrame frame;
        qint64 framePixels = 0;
        if (makeFrame(header, file.mid(from, to - from), frame, framePixels)) {
            pixels += framePixels;
            cut.frames.append(frame);
        }
        return cut.frames.size() <= kMaxGifFrames && pixels <= kMaxGifPixels;
    };
    qsizetype start = control + 1; // the F9 of the frame's control extension
    bool withinBounds = true;
    for (;;) {
        const qsizetype next = file.indexOf(kFrameMarker, start + 1);
        if (next < 0)
            break;
        withinBounds = add(start, next + 1);
        if (!withinBounds)
            break;
        start = next + 2;
    }
    if (withinBounds && start + 2 < file.size())
        withinBounds = add(start, file.size());
    if (!withinBounds) {
        cut.frames.clear();
        cut.refused = true;
    }
    return cut;
}

} // namespace mailwick
