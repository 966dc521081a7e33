/*
 * A single file-scope 16-bit counter shared by the static methods, held at both ends of its range
 * instead of wrapping.
 */
#include "OpenWindowCount.h"

#include <limits>

namespace mailwick {

namespace {
qint16 count = 0;
}

qint16 OpenWindowCount::value()
{
    return count;
}

void OpenWindowCount::raise()
{
    if (count < std::numeric_limits<qint16>::max())
        ++count;
}

void OpenWindowCount::lower()
{
    if (count > std::numeric_limits<qint16>::min())
        --count;
}

void OpenWindowCount::reset()
{
    count = 0;
}

} // namespace mailwick
