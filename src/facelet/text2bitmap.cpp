#include "Facelet.h"

#include "FaceDump.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

using facelet::kFaceSize;
using facelet::kRowBytes;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPaletteSize = 8;
constexpr std::size_t kStride = 8; // rows padded to a 4-byte boundary
constexpr std::size_t kPixelBytes = kStride * kFaceSize;
constexpr std::size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;
constexpr std::size_t kFileSize = kPixelOffset + kPixelBytes;
static_assert(kFileSize == 446);

using BitmapFile = std::array<unsigned char, kFileSize>;

void put16(BitmapFile &file, std::size_t at, unsigned value)
{
    file[at] = value & 0xFF;
    file[at + 1] = (value >> 8) & 0xFF;
}

void put32(BitmapFile &file, std::size_t at, unsigned long value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = (value >> (8 * i)) & 0xFF;
}

BitmapFile bitmapFile(const facelet::FaceRows &rows)
{
    BitmapFile file{};
    // File header
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, kFileSize);
    put32(file, 10, kPixelOffset);
    // Info header: a positive height means the rows are stored bottom row first, which every
    // reader shows upright.
    put32(file, 14, kInfoHeaderSize);
    put32(file, 18, kFaceSize);
    put32(file, 22, kFaceSize);
    put16(file, 26, 1); // planes
    put16(file, 28, 1); // bits per pixel
    put32(file, 30, 0); // uncompressed
    put32(file, 34, kPixelBytes);
    put32(file, 38, 3780); // 96 dots per inch, in pixels per metre
    put32(file, 42, 3780);
    put32(file, 46, 2); // colours used
    put32(file, 50, 2); // colours important
    // Palette (blue, green, red, reserved): 0 white, 1 black.
    for (std::size_t i = 54; i < 57; ++i)
        file[i] = 0xFF;
    // Pixels
    for (int r = 0; r < kFaceSize; ++r) {
        const std::size_t rowStart = kPixelOffset + kStride * std::size_t(kFaceSize - 1 - r);
        for (int b = 0; b < kRowBytes; ++b)
            file[rowStart + b] = rows[r][b];
    }
    return file;
}

bool writeAll(int fd, const unsigned char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

std::mutex decoderLock;

} // namespace

extern "C" int32_t text2bitmap(const char *faceText, const char *bitmapPath)
{
    if (!bitmapPath)
        return 0;

    facelet::FaceRows rows;
    {
        const std::lock_guard<std::mutex> guard(decoderLock);
        rows = facelet::decodeFace(faceText);
    }
    const BitmapFile file = bitmapFile(rows);

    const int fd = ::open(bitmapPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    // File header, info header with palette, pixels: the three pieces of the format.
    const bool written = writeAll(fd, file.data(), kFileHeaderSize)
        && writeAll(fd, file.data() + kFileHeaderSize, kInfoHeaderSize + kPaletteSize)
        && writeAll(fd, file.data() + kPixelOffset, kPixelBytes);
    // A failing close can be the write that failed (a full or remote file system).
    const bool closed = ::close(fd) == 0;
    return written && closed ? 1 : 0;
}
