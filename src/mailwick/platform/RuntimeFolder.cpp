/*
 * Chooses the folder for the program's locks from the environment, checked with stat on every
 * call.
 */
#include "RuntimeFolder.h"

#include "records/FolderPaths.h"

#include <cstdlib>
#include <sys/stat.h>

namespace mailwick {

std::string lockFolderPath()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status;
    if (runtime && *runtime && ::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode))
        return runtime;
    return dataFolderPath();
}

} // namespace mailwick
