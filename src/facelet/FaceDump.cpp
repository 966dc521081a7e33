#include "FaceDump.h"

#include <cstring>

extern "C" {
#include <compface.h>
}

namespace facelet {

namespace {

constexpr std::size_t kBufferSize = 2048;
constexpr int kLineLength = 22; // three words "0xHHHH," and a line feed
constexpr int kWordLength = 7;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The hexadecimal number that starts at the given place, "0x" prefix accepted; low 16 bits.
std::uint16_t wordAt(const char *text)
{
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    unsigned value = 0;
    for (int digit; (digit = hexValue(*text)) >= 0; ++text)
        value = (value << 4 | unsigned(digit)) & 0xFFFFu;
    return std::uint16_t(value);
}

} // namespace

FaceRows decodeFace(const char *faceText)
{
    FaceRows rows{};
    char buffer[kBufferSize] = {};
    if (faceText)
        std::strncpy(buffer, faceText, kBufferSize - 1);
    buffer[kBufferSize - 1] = '\0';

    compface_xbitmap = 0; // the plain dump, not the X bitmap layout
    // A text too long for the decoder's number fails before any dump is written: the buffer
    // still holds the text, so the face stays blank.
    if (uncompface(buffer) < 0)
        return rows;

    for (int r = 0; r < kFaceSize; ++r) {
        for (int w = 0; w < 3; ++w) {
            const std::uint16_t word = wordAt(buffer + kLineLength * r + kWordLength * w);
            rows[r][2 * w] = std::uint8_t(word >> 8);
            rows[r][2 * w + 1] = std::uint8_t(word & 0xFF);
        }
    }
    return rows;
}

} // namespace facelet
