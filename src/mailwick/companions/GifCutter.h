#pragma once

// Cuts an animated GIF into one small GIF per frame, in memory, for the animation window.

#include <QByteArray>
#include <QList>

namespace mailwick {

// A repeat count of this value: the file has no looping extension and plays one cycle.
inline constexpr int kNoLooping = -1;

struct GifFrame {
    QByteArray gif;    // a complete GIF holding this frame alone, at its own size
    int delayMs = 0;   // the graphic control extension's delay, hundredths turned into ms
    int xOffset = 0;   // the image descriptor's left and top, in pixels
    int yOffset = 0;
};

// Bounds far above any animation meant for a notification. A file beyond one of them is
// refused whole: cutting and decoding it would take memory and time without bound.
inline constexpr int kMaxGifFrames = 1000;
inline constexpr qsizetype kMaxGifFrameBytes = 4 * 1024 * 1024;  // one frame's blocks
inline constexpr qsizetype kMaxGifHeaderBytes = 64 * 1024;       // what every frame repeats
inline constexpr qint64 kMaxGifPixels = 8 * 1024 * 1024;         // all frames decoded, together

struct CutGif {
    QList<GifFrame> frames;
    int repeatCount = kNoLooping; // 0 loops for ever, n plays n + 1 cycles
    bool refused = false;         // beyond a bound: no frames
};

// Frames start at the marker 00 21 F9 (a block terminator, then a graphic control extension).
// Every frame repeats the file's header (its screen descriptor and colour table; comments and
// application extensions before the first frame are left out); a frame too short to hold its
// delay and descriptor is left out. A file without a marker is one still frame, the whole
// file, with delay 0.
CutGif cutAnimatedGif(const QByteArray &file);

// The loop count of the looping application extension (NETSCAPE2.0 or ANIMEXTS1.0), or
// kNoLooping when the file has none.
int gifRepeatCount(const QByteArray &file);

} // namespace mailwick
