#pragma once

// One pass over a folder of messages: the names (and inodes) of its regular files with an
// extension, as the directory gives them, without asking the file system about each file.
// The report's scan and the history ticker list their folders this way.

#include <QByteArray>

#include <cstring>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailwick {

// Whether the name ends in the extension (with its dot), letter case aside.
inline bool endsWithExtension(const char *name, size_t length, const QByteArray &dotExtension)
{
    const size_t n = size_t(dotExtension.size());
    return length >= n && qstrnicmp(name + length - n, dotExtension.constData(), qsizetype(n)) == 0;
}

// Calls take(name, inode) for each regular file of the open folder (a link counts as what it
// names) whose name ends in dotExtension, in the directory's order. The descriptor stays open.
// False when the folder cannot be listed.
template<typename Take>
bool listFolderFiles(int folderFd, const QByteArray &dotExtension, Take &&take)
{
    const int listingFd = folderFd >= 0 ? ::dup(folderFd) : -1;
    DIR *dir = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (!dir) {
        if (listingFd >= 0)
            ::close(listingFd);
        return false;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if (!endsWithExtension(entry->d_name, length, dotExtension))
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            regular = ::fstatat(folderFd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (regular)
            take(std::string_view(entry->d_name, length), quint64(entry->d_ino));
    }
    ::closedir(dir);
    return true;
}

} // namespace mailwick
