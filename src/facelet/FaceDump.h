#pragma once

// The face decoder behind text2bitmap: X-Face header text to the 48 by 48 1-bit picture.
// Kept apart from the bitmap writer so that compface.h, with its short global macros, is
// seen by one source file only.

#include <array>
#include <cstdint>

namespace facelet {

inline constexpr int kFaceSize = 48;
inline constexpr int kRowBytes = kFaceSize / 8; // 6 bytes of pixels per row

// Row 0 is the top row; within a byte the most significant bit is the leftmost pixel and a
// set bit is black.
using FaceRows = std::array<std::array<std::uint8_t, kRowBytes>, kFaceSize>;

// Decodes at most the first 2,047 characters of the text; characters outside "!" to "~"
// (folding blanks, tabs, line breaks) are ignored by the decoder. A text the decoder
// cannot hold gives a blank (white) face. Not re-entrant: the decoder keeps global state.
FaceRows decodeFace(const char *faceText);

} // namespace facelet
