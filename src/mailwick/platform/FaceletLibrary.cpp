/*
 * Locates the face library in the program folder and calls its text2bitmap function through
 * resolveLibrarySymbol, narrowing whatever the function returns to 1 or 0.
 */
#include "FaceletLibrary.h"

#include "ProgramLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>

namespace mailwick {

namespace {

using Text2Bitmap = std::int32_t (*)(const char *faceText, const char *bitmapPath);

QString faceletPath()
{
    return QFile::decodeName(programLibraryPath(kFaceletFileName).c_str());
}

} // namespace

bool faceletLibraryExists()
{
    return QFileInfo(faceletPath()).isFile();
}

int callText2bitmap(const QString &libraryPath, const QByteArray &faceText,
                    const QString &bitmapPath)
{
    const auto function =
        reinterpret_cast<Text2Bitmap>(resolveLibrarySymbol(QFile::encodeName(libraryPath).toStdString(), "text2bitmap"));
    // A null pointer means the library or its symbol was not resolved; 0 is returned without
    // calling anything.
    if (!function)
        return 0;
    const QByteArray path = QFile::encodeName(bitmapPath);
    // Any result other than 1, negative ones included, becomes 0, so callers need to test only for
    // 1.
    return function(faceText.constData(), path.constData()) == 1 ? 1 : 0;
}

int callText2bitmap(const QByteArray &faceText, const QString &bitmapPath)
{
    return callText2bitmap(faceletPath(), faceText, bitmapPath);
}

} // namespace mailwick
