#pragma once

#include <QStringList>

namespace mailwick {

// The whole start of the program: the command line decides what the process is for.
// Returns the process's exit code.
int startUp(int &argc, char **argv);

} // namespace mailwick
