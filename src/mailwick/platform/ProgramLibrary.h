#pragma once

// The program's own shared libraries (the windows part, libFacelet.so, libagent.so): where
// they are and their functions, bound by path. Plain C++: the light start loads the windows
// part from here.

#include <string>
#include <string_view>

namespace mailwick {

// The address of a symbol in the library at the path, or null. A library that was bound stays
// loaded for the life of the process, so the address stays valid; one that failed is tried
// again at the next call (it may have been installed since).
void *resolveLibrarySymbol(const std::string &libraryPath, const char *symbol);

// A library's path: in the program folder, else in the installed library folder.
std::string programLibraryPath(std::string_view fileName);

} // namespace mailwick
