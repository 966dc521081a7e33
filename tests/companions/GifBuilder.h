#pragma once

// Builds small GIF files byte by byte, so each test states exactly what the file holds.

#include <QByteArray>
#include <QList>

#include <optional>

namespace mailwick::test {

struct GifFrameSpec {
    int delay = 10; // hundredths of a second
    int left = 0;
    int top = 0;
    int width = 8;
    int height = 8;
    int colour = 1; // index into the four-colour table: black, red, green, blue
};

inline void appendWord(QByteArray &b, int value)
{
    b.append(char(value & 0xFF));
    b.append(char(value >> 8 & 0xFF));
}

// LZW with a minimum code size of 2: every code is 3 bits wide because the table is cleared
// after every second pixel, before it could grow.
inline QByteArray lzwPixels(int count, int colour)
{
    QByteArray out;
    quint32 bits = 0;
    int used = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << used;
        used += 3;
        while (used >= 8) {
            out.append(char(bits & 0xFF));
            bits >>= 8;
            used -= 8;
        }
    };
    put(4);
    for (int i = 0; i < count; ++i) {
        put(colour);
        if (i % 2 == 1)
            put(4);
    }
    put(5);
    if (used > 0)
        out.append(char(bits & 0xFF));
    return out;
}

// A GIF of the given frames, each with its graphic control extension; with a looping
// extension when loop has a value. The last colour of the table is blue (00 00 FF), so the
// byte before the first control extension is FF when there is no looping extension.
// With a comment between each control extension and its image when commented is set.
inline QByteArray buildGif(const QList<GifFrameSpec> &frames, std::optional<int> loop = 0,
                           int width = 8, int height = 8, bool commented = false)
{
    QByteArray b("GIF89a");
    appendWord(b, width);
    appendWord(b, height);
    b.append(char(0x91)); // global colour table of 4 entries
    b.append(char(0));
    b.append(char(0));
    b.append(QByteArray::fromHex("000000FF000000FF000000FF"));
    if (loop) {
        b.append(QByteArray::fromHex("21FF0B"));
        b.append("NETSCAPE2.0");
        b.append(char(3));
        b.append(char(1));
        appendWord(b, *loop);
        b.append(char(0));
    }
    for (const GifFrameSpec &f : frames) {
        b.append(QByteArray::fromHex("21F90404"));
        appendWord(b, f.delay);
        b.append(char(0));
        b.append(char(0));
        if (commented)
            b.append(QByteArray::fromHex("21FE03414243") + QByteArray(1, 0));
        b.append(char(0x2C));
        appendWord(b, f.left);
        appendWord(b, f.top);
        appendWord(b, f.width);
        appendWord(b, f.height);
        b.append(char(0));
        b.append(char(2));
        const QByteArray data = lzwPixels(f.width * f.height, f.colour);
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            b.append(char(block.size()));
            b.append(block);
        }
        b.append(char(0));
    }
    b.append(char(0x3B));
    return b;
}

// A GIF of count copies of one frame, built by repeating its bytes (fast for huge counts).
inline QByteArray repeatedFrames(int count, const GifFrameSpec &frame = {1, 0, 0, 1, 1, 1})
{
    const QByteArray one = buildGif({frame}, 0, frame.width, frame.height);
    const qsizetype first = one.indexOf(QByteArray::fromHex("21F904"));
    const QByteArray body = one.mid(first, one.size() - 1 - first);
    QByteArray b = one.left(first);
    b.reserve(first + body.size() * count + 1);
    for (int i = 0; i < count; ++i)
        b.append(body);
    b.append(char(0x3B));
    return b;
}

// The GIF with a comment of the given size (in sub-blocks of 255) inserted at pos.
inline QByteArray withComment(const QByteArray &gif, qsizetype pos, qsizetype size)
{
    QByteArray comment = QByteArray::fromHex("21FE");
    comment.reserve(size + size / 255 + 4);
    for (qsizetype left = size; left > 0; left -= 255) {
        const int n = int(qMin<qsizetype>(left, 255));
        comment.append(char(n));
        comment.append(QByteArray(n, 'c'));
    }
    comment.append(char(0));
    return gif.left(pos) + comment + gif.mid(pos);
}

// The three frames of 10, 20 and 30 hundredths; the second at left 3, top 2.
inline QList<GifFrameSpec> threeFrames()
{
    return {{10, 0, 0, 8, 8, 1}, {20, 3, 2, 4, 4, 2}, {30, 1, 1, 2, 3, 3}};
}

} // namespace mailwick::test
