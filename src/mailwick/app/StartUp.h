#pragma once

#include <cstdint>
#include <string_view>

namespace mailwick {

// The windows part of the start, after the light start (LightStart.h) found it needs windows:
// the argument text (UTF-8) and the notification type it read decide what the process is for.
// Returns the process's exit code. displayOpened, when given, is called once the process has
// its connection to the display.
int startUp(char *programName, std::string_view argumentText, int16_t type,
            void (*displayOpened)() = nullptr);

} // namespace mailwick
