#pragma once

// The folder of the program's locks, its placement records and the hand-over socket. Plain
// C++: the light start asks before it loads anything else.

#include <string>

namespace mailwick {

// $XDG_RUNTIME_DIR when it is a folder, else the data folder. Not created here.
std::string lockFolderPath();

} // namespace mailwick
