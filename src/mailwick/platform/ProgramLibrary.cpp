/*
 * Binds functions from the program's own shared libraries and finds where those libraries are.
 * resolveLibrarySymbol keeps each bound library and symbol pair in a map under one mutex, so later
 * calls from any thread get the cached address without opening the library again.
 */
#include "ProgramLibrary.h"

#include "records/FolderPaths.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mailwick {

void *resolveLibrarySymbol(const std::string &libraryPath, const char *symbol)
{
    static std::mutex guard;
    static std::map<std::pair<std::string, std::string>, void *> bound;
    const std::lock_guard lock(guard);
    const auto key = std::make_pair(libraryPath, std::string(symbol));
    if (const auto found = bound.find(key); found != bound.end())
        return found->second;
    struct stat status;
    // Only a regular file reaches dlopen; a missing path or a folder returns null and nothing is
    // cached, so a later call tries again.
    if (::stat(libraryPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    void *library = ::dlopen(libraryPath.c_str(), RTLD_LAZY | RTLD_LOCAL); // never closed once bound
    if (!library)
        return nullptr;
    void *address = ::dlsym(library, symbol);
    // When the symbol is missing, the handle is released and nothing is cached.
    if (!address) {
        ::dlclose(library);
        return nullptr;
    }
    bound.emplace(key, address);
    return address;
}

std::string programLibraryPath(std::string_view fileName)
{
    // Beside the program in the build tree; in the installed tree's library folder.
    const std::string folder = programFolderPath();
    std::string beside = folder + '/' + std::string(fileName);
    if (::access(beside.c_str(), F_OK) == 0)
        return beside;
    return cleanPath(folder + "/" MAILWICK_LIBRARIES_FROM_PROGRAM "/" + std::string(fileName));
}

} // namespace mailwick
