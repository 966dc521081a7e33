#pragma once

// What every start does before it knows whether it must show a window: the information
// switches, the command line, and the hand-over of a notification to the running process.
// Plain C++ and xcb, so the most frequent start (a second notification) loads no Qt library.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mailwick {

// "--help" (or "-h") or "--version" (or "-version") alone: prints to standard output and gives
// the exit status. Any other word alone that starts with "--" gets a hint on standard error
// and goes on as message text.
std::optional<int> printInformation(int argc, char **argv);

enum class LightStartResult {
    Done,         // nothing more to do: handed over, or a request that shows nothing
    NeedsWindows, // the windows part of the program takes it from here
};

// What the start's arguments say, read once: the windows part takes it as it is.
struct StartText {
    std::string text; // the arguments, each decoded, joined with single blanks (UTF-8)
    int16_t type = 1; // the notification type it asks for
};
StartText readStartText(int argc, char **argv);

// A notification goes to the running process of the user when one listens and takes it;
// anything else needs the windows part.
LightStartResult lightStart(const StartText &start);

// Hands the request (UTF-8) to the running process through the hand-over socket. True only
// when the receiver confirmed that it showed or kept it; false otherwise (nobody listens, it
// is another display's, a wait ran out), and the caller shows the notification itself, so no
// request is lost.
bool handOver(std::string_view argumentText);

} // namespace mailwick
