#pragma once

// Writing to a file descriptor in whole: the message files' copies and rewrites go through
// descriptors opened with flags Qt does not offer (O_NOFOLLOW, O_TMPFILE, O_EXCL).

#include "WholeWrite.h"

class QFile;

namespace mailwick {

// The rest of the source, from its current position, in bounded blocks.
bool copyRest(QFile &source, int fd);

} // namespace mailwick
