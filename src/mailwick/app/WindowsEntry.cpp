// The entry of the windows part, bound by name by the program (main.cpp): the program's name,
// the argument text (UTF-8) and the notification type that the light start read.
#include "StartUp.h"

extern "C" __attribute__((visibility("default"))) int
mailwick_start_windows(char *programName, const char *text, size_t size, int type, void (*displayOpened)())
{
    return mailwick::startUp(programName, std::string_view(text, size), int16_t(type), displayOpened);
}
