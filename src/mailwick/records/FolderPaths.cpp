/*
 * Finds the executable's folder and the data folder as byte strings, normalises paths, and creates
 * missing folders. dataFolderPath reads the environment and passes its result through cleanPath.
 * openMakingFolders calls makeFolders only after an open has failed with ENOENT. makeFolders
 * recurses up to the highest missing parent, then creates folders on the way back down.
 */
#include "FolderPaths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace mailwick {

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    // An unset variable reads as empty, so callers treat unset and empty alike.
    return value ? value : "";
}

} // namespace

std::string programFolderPath()
{
    // /proc/self/exe works before (and without) anything else is set up.
    char *resolved = ::realpath("/proc/self/exe", nullptr);
    if (!resolved)
        return {};
    std::string path(resolved);
    std::free(resolved);
    const size_t slash = path.rfind('/');
    // /usr/bin/mailwick gives /usr/bin. An executable directly under the root gives slash 0, which
    // is kept as "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string dataFolderPath()
{
    const std::string home = environment("MAILWICK_HOME");
    if (!home.empty())
        return cleanPath(home);
    std::string data = environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored. With no HOME, the result "//.local/share" is cleaned to
    // "/.local/share".
    if (data.empty() || data.front() != '/') {
        const std::string userHome = environment("HOME");
        data = (userHome.empty() ? std::string("/") : userHome) + "/.local/share";
    }
    return cleanPath(data + "/mailwick");
}

std::string cleanPath(std::string_view path)
{
    if (path.empty())
        return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> kept;
    size_t start = 0;
    // The `<=` bound also processes the part after the last slash. In "a/b/" that part is empty
    // and is skipped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        // "a/../../b" keeps [a], pops it for the first "..", pushes the second ".." onto the empty
        // list, then adds b, giving "../b".
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else
                kept.push_back(part);
        } else if (!part.empty() && part != ".") {
            kept.push_back(part);
        }
        start = end + 1;
    }
    std::string cleaned = absolute ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            cleaned.push_back('/');
        cleaned.append(kept[i]);
    }
    // A relative path that cleans to nothing, such as "a/..", becomes ".".
    return cleaned.empty() ? "." : cleaned;
}

bool makeFolders(const std::string &path)
{
    struct stat status;
    // A path that already exists succeeds only if it is a directory.
    if (::stat(path.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    // Trailing slashes are skipped, so the parent of "a/b/" is "a". A path made only of slashes
    // fails.
    const size_t last = path.find_last_not_of('/');
    if (last == std::string::npos)
        return false;
    const size_t slash = path.rfind('/', last);
    // Parents are made first. Stopping at slash 0 means the root is never created.
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return false;
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    // EEXIST still counts as success when something else created the folder between the stat and
    // the mkdir, provided it is a directory.
    return errno == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int openMakingFolders(const std::string &path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    // The folder is made only when it is missing: the frequent case costs no extra call.
    if (fd < 0 && errno == ENOENT && (flags & O_CREAT)) {
        const size_t slash = path.rfind('/');
        // A bare name, or a file directly under "/", gets no folder creation, and the failed
        // descriptor is returned.
        if (slash != std::string::npos && slash > 0 && makeFolders(path.substr(0, slash)))
            fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    }
    return fd;
}

} // namespace mailwick
