#include "FaceletLibrary.h"

#include "records/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <cstdint>

namespace mailwick {

namespace {

using Text2Bitmap = std::int32_t (*)(const char *faceText, const char *bitmapPath);

QString faceletPath()
{
    return programFolder() + QLatin1Char('/') + QLatin1String(kFaceletFileName);
}

// Libraries stay loaded for the life of the process, so a bound function stays valid. A
// library that failed to load is tried again at the next call: it may have been installed
// since.
Text2Bitmap boundText2bitmap(const QString &libraryPath)
{
    static QHash<QString, Text2Bitmap> bound;
    if (const auto found = bound.constFind(libraryPath); found != bound.constEnd())
        return found.value();
    if (!QFileInfo(libraryPath).isFile())
        return nullptr;
    auto *library = new QLibrary(libraryPath); // never unloaded
    auto function = reinterpret_cast<Text2Bitmap>(library->resolve("text2bitmap"));
    if (!function) {
        library->unload();
        delete library;
        return nullptr;
    }
    bound.insert(libraryPath, function);
    return function;
}

} // namespace

bool faceletLibraryExists()
{
    return QFileInfo(faceletPath()).isFile();
}

int callText2bitmap(const QString &libraryPath, const QByteArray &faceText,
                    const QString &bitmapPath)
{
    const Text2Bitmap function = boundText2bitmap(libraryPath);
    if (!function)
        return 0;
    const QByteArray path = QFile::encodeName(bitmapPath);
    return function(faceText.constData(), path.constData()) == 1 ? 1 : 0;
}

int callText2bitmap(const QByteArray &faceText, const QString &bitmapPath)
{
    return callText2bitmap(faceletPath(), faceText, bitmapPath);
}

} // namespace mailwick
