#pragma once

#include <QStringList>

namespace mailwick {

// The windows part of the start, after the light start (LightStart.h) found it needs windows:
// the command line decides what the process is for. Returns the process's exit code.
// displayOpened, when given, is called once the process has its connection to the display.
int startUp(int &argc, char **argv, void (*displayOpened)() = nullptr);

} // namespace mailwick
