#pragma once

// What the fuzz targets share: a scratch file to hand file readers their input, and a check
// that stops the run with a message when something that must hold does not.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

// A private folder for this process, made once; left behind on purpose (a crash keeps the
// input that caused it readable beside the reproducer libFuzzer writes).
inline QString scratchFolder()
{
    static const QString folder = [] {
        QByteArray base = qgetenv("TMPDIR");
        if (base.isEmpty())
            base = "/tmp";
        QByteArray name = base + "/mailwick-fuzz-XXXXXX";
        if (!::mkdtemp(name.data()))
            std::abort();
        return QString::fromLocal8Bit(name);
    }();
    return folder;
}

inline QString writeScratch(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

} // namespace fuzz
