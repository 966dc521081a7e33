#include "ProgramLibrary.h"

#include "records/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

namespace mailwick {

void *resolveLibrarySymbol(const QString &libraryPath, const char *symbol)
{
    static QHash<QString, void *> bound;
    const QString key = libraryPath + QLatin1Char('\n') + QLatin1String(symbol);
    if (const auto found = bound.constFind(key); found != bound.constEnd())
        return found.value();
    if (!QFileInfo(libraryPath).isFile())
        return nullptr;
    auto *library = new QLibrary(libraryPath); // never unloaded once bound
    void *address = reinterpret_cast<void *>(library->resolve(symbol));
    if (!address) {
        library->unload();
        delete library;
        return nullptr;
    }
    bound.insert(key, address);
    return address;
}

QString programLibraryPath(const QString &fileName)
{
    // Beside the program in the build tree; in the installed tree's library folder.
    const QString beside = programFolder() + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(programFolder() + QStringLiteral("/" MAILWICK_LIBRARIES_FROM_PROGRAM "/")
                           + fileName);
}

} // namespace mailwick
