// The program: a light start that loads no Qt (a second notification is handed to the running
// process from here), then the windows part, loaded only when a window must be shown.
#include "LightStart.h"
#include "platform/ProgramLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

// Held from the light start until the windows part has its own connection: a bare X server
// (Xvfb) resets when its last client leaves and then refuses the next one for a moment. Not
// longer, as every process connected twice would halve the clients a server takes. libxcb is
// opened only here, so that a start that hands its request over loads no X library at all.
void *heldDisplay = nullptr;
void (*disconnectDisplay)(void *) = nullptr;

void holdDisplay()
{
    void *xcb = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    using Connect = void *(*)(const char *, int *);
    const auto connect = xcb ? reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect")) : nullptr;
    disconnectDisplay = xcb ? reinterpret_cast<void (*)(void *)>(::dlsym(xcb, "xcb_disconnect")) : nullptr;
    if (connect && disconnectDisplay)
        heldDisplay = connect(nullptr, nullptr);
}

void releaseDisplay()
{
    if (heldDisplay)
        disconnectDisplay(heldDisplay);
    heldDisplay = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace mailwick;
    if (const std::optional<int> status = printInformation(argc, argv))
        return *status;
    const StartText start = readStartText(argc, argv);
    if (lightStart(start) == LightStartResult::Done)
        return 0;

    if (const char *display = std::getenv("DISPLAY"); display && *display)
        holdDisplay();

    const std::string path = programLibraryPath(MAILWICK_WINDOWS_LIBRARY);
    void *windows = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    // The windows part takes the text and type read above, not the arguments again.
    using StartWindows = int (*)(char *, const char *, size_t, int, void (*)());
    const auto startWindows =
        windows ? reinterpret_cast<StartWindows>(::dlsym(windows, "mailwick_start_windows")) : nullptr;
    if (!startWindows) {
        std::fprintf(stderr, "mailwick: the windows part cannot be loaded: %s\n", ::dlerror());
        return 1;
    }
    return startWindows(argc > 0 ? argv[0] : nullptr, start.text.data(), start.text.size(), start.type,
                        &releaseDisplay);
}
