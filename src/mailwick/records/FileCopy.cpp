#include "FileCopy.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <unistd.h>

namespace mailwick {

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool copyRest(QFile &source, int fd)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(block.data(), block.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAll(fd, block.constData(), got))
            return false;
    }
}

} // namespace mailwick
