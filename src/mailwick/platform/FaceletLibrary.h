#pragma once

#include <QByteArray>
#include <QString>

namespace mailwick {

// The file name of the face library in the program folder.
inline constexpr const char *kFaceletFileName = "libFacelet.so";

// True when the face library file is in the program folder (the dialog converts a face only
// then).
bool faceletLibraryExists();

// Calls text2bitmap of the face library, bound by file name from the program folder at the
// first call. Returns its result: 1 when the bitmap file was written, 0 when not, and 0 as
// well when the library or its function cannot be found. Nothing is reported.
int callText2bitmap(const QByteArray &faceText, const QString &bitmapPath);

// The same for the library at a given path; each path is bound once.
int callText2bitmap(const QString &libraryPath, const QByteArray &faceText,
                    const QString &bitmapPath);

} // namespace mailwick
