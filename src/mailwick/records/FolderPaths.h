#pragma once

// The program's and the data's folders as plain byte paths, for the light start (which loads
// no Qt) and for Folders.h, which gives them as QString.

#include <string>
#include <string_view>

namespace mailwick {

// The folder of the running executable; empty when it cannot be told.
std::string programFolderPath();

// $MAILWICK_HOME, else $XDG_DATA_HOME/mailwick, else ~/.local/share/mailwick; cleaned, no
// trailing "/".
std::string dataFolderPath();

// The path with "//", "." and "name/.." taken out and no trailing "/" ("/" stays), as
// QDir::cleanPath does; ".." that has nothing before it to take away stays.
std::string cleanPath(std::string_view path);

// Creates the folder and the folders above it that are missing. False when it still is not
// a folder.
bool makeFolders(const std::string &path);

// Opens a file with open(2)'s flags (O_CLOEXEC added; mode 0600 when created), creating its
// folder first when the file is to be created and the folder is missing. -1 on failure.
int openMakingFolders(const std::string &path, int flags);

} // namespace mailwick
