// The program: a light start that needs no GUI library (a second notification is handed to the
// running process from here), then the windows part, loaded only when a window must be shown.
#include "LightStart.h"
#include "platform/ProgramLibrary.h"

#include <QLibrary>

#include <xcb/xcb.h>

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace mailwick;
    if (const std::optional<int> status = printInformation(argc, argv))
        return *status;
    if (lightStart(argc, argv) == LightStartResult::Done)
        return 0;

    // Held until the process ends: a bare X server (Xvfb) resets when its last client leaves and
    // then refuses the next one for a moment, and the light start's own connections are gone.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        xcb_connect(nullptr, nullptr);

    QLibrary windows(programLibraryPath(QStringLiteral(MAILWICK_WINDOWS_LIBRARY)));
    using Start = int (*)(int, char **);
    const auto start = reinterpret_cast<Start>(windows.resolve("mailwick_start_windows"));
    if (!start) {
        std::fprintf(stderr, "mailwick: the windows part cannot be loaded: %s\n",
                     qPrintable(windows.errorString()));
        return 1;
    }
    return start(argc, argv);
}
