// The GIF cutter on any file: it stays within its bounds and every frame is a GIF of its own.

#include "FuzzSupport.h"

#include "companions/GifCutter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const mailwick::CutGif cut = mailwick::cutAnimatedGif(file);
    fuzz::check(cut.frames.size() <= mailwick::kMaxGifFrames, "more frames than the bound");
    fuzz::check(!cut.refused || cut.frames.isEmpty(), "a refused file with frames");
    for (const mailwick::GifFrame &frame : cut.frames) {
        fuzz::check(!frame.gif.isEmpty(), "an empty frame");
        fuzz::check(frame.delayMs >= 0 && frame.xOffset >= 0 && frame.yOffset >= 0,
                    "a negative delay or offset");
    }
    mailwick::gifRepeatCount(file);
    return 0;
}
