// The entry of the windows part, bound by name by the program (main.cpp).
#include "StartUp.h"

extern "C" __attribute__((visibility("default"))) int mailwick_start_windows(int argc, char **argv,
                                                                            void (*displayOpened)())
{
    return mailwick::startUp(argc, argv, displayOpened);
}
