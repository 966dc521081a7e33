#include "LightStart.h"

#include "LightAction.h"
#include "Usage.h"

#include "about/ProjectIdentity.h"
#include "platform/HandOverSocket.h"
#include "records/SwitchText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mailwick {

std::optional<int> printInformation(int argc, char **argv)
{
    if (argc != 2)
        return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(usageText(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-version") == 0) {
        std::printf("mailwick %d.%d.%d\n", project::kVersionMajor, project::kVersionMinor,
                    project::kVersionPatch);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A user who typed a long option that does not exist learns so; for a filter the word
    // stays message text.
    if (std::strncmp(argv[1], "--", 2) == 0)
        std::fprintf(stderr, "mailwick: unknown option %s; see mailwick --help\n", argv[1]);
    return std::nullopt;
}

bool handOver(std::string_view argumentText)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    switch (sendHandOver(display, argumentText, handOverWaitMs())) {
    case HandOverSent::Taken:
        return true;
    case HandOverSent::NotTaken:
        std::fprintf(stderr, "mailwick: the running process did not take the notification within %d ms; "
                             "showing it here\n", handOverWaitMs());
        return false;
    case HandOverSent::NoReceiver:
    case HandOverSent::OtherDisplay:
        break;
    }
    return false;
}

StartText readStartText(int argc, char **argv)
{
    StartText start{argumentText(argc, argv)};
    start.type = notificationType(start.text);
    return start;
}

LightStartResult lightStart(const StartText &start)
{
    switch (lightAction(start.text)) {
    case LightAction::Nothing:
        return LightStartResult::Done;
    case LightAction::Other:
        return LightStartResult::NeedsWindows;
    case LightAction::Notification:
        break;
    }
    if (start.type != kShownNotificationType)
        return LightStartResult::Done;
    // Alone, or without a display (the session's service shows it over the bus), the windows
    // part takes it; so it does a request the running process did not take.
    return handOver(start.text) ? LightStartResult::Done : LightStartResult::NeedsWindows;
}

} // namespace mailwick
