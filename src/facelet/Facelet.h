#pragma once

// libFacelet.so: turns the text of an X-Face header into a 48 by 48 black-and-white bitmap
// file. The program binds text2bitmap by name at run time.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the face of faceText (the header value as it stands in the message, folding
// included) to bitmapPath as a 446-byte BMP file, replacing a file that is there. Returns 1
// when the whole file was written, else 0 (a partial file is left in place). Both strings are
// only read. Calls are serialised: the decoder underneath keeps global state.
__attribute__((visibility("default"))) int32_t text2bitmap(const char *faceText,
                                                           const char *bitmapPath);

#ifdef __cplusplus
}
#endif
