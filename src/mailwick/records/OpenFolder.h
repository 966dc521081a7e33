#pragma once

// A folder open for the files read in one go: each is opened by its name in it, with no path
// to build and walk per file. A folder that cannot be opened has no files (fd() < 0).

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace mailwick {

class OpenFolder {
public:
    explicit OpenFolder(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace mailwick
