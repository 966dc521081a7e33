/*
 * Copies everything from the source's current position to its end into fd, in blocks of 1 MiB.
 */
#include "FileCopy.h"

#include <QByteArray>
#include <QFile>

namespace mailwick {

bool copyRest(QFile &source, int fd)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(block.data(), block.size());
        if (got < 0)
            return false;
        // A read of zero bytes marks the end; a failed read or write returns false.
        if (got == 0)
            return true;
        if (!writeAll(fd, block.constData(), size_t(got)))
            return false;
    }
}

} // namespace mailwick
