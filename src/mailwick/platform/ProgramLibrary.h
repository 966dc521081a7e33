#pragma once

// Functions of the program's own shared libraries (libFacelet.so, libagent.so), bound by path.

#include <QString>

namespace mailwick {

// The address of a symbol in the library at the path, or null. A library that was bound stays
// loaded for the life of the process, so the address stays valid; one that failed is tried
// again at the next call (it may have been installed since).
void *resolveLibrarySymbol(const QString &libraryPath, const char *symbol);

// A library's path: in the program folder, else in the installed library folder.
QString programLibraryPath(const QString &fileName);

} // namespace mailwick
