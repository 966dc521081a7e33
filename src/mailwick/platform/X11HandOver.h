#pragma once

// The sending side of a hand-over: find a window of the running process by its title and post
// it the hand-over message. Plain xcb, no Qt: a second process must be quick.

#include <cstdint>
#include <optional>
#include <string_view>

struct xcb_connection_t;

namespace mailwick {

inline constexpr char kHandOverMessageType[] = "_MAILWICK_MESSAGE";
inline constexpr uint32_t kHandOverMessage = 1025;
inline constexpr uint32_t kHandOverParameter = 5;

// The titles a hand-over looks for, in order: a modern dialog, a classic dialog, the report.
inline constexpr const char *kHandOverTitles[] = {"E-Mailwick", "You've got mail!",
                                                  "Bulletin Board"};

// Posts the hand-over message to the first window titled by the list above, with the token of
// the text it is sent for (see CommandLineSlot.h) as its third value. False when there is no
// X server or no such window.
bool postHandOverMessage(uint32_t token);

// Whether an X display can be reached (DISPLAY set and the server answering).
bool displayReachable();

// The window id of the first window with that exact title (mapped or not; client windows
// inside a window manager's frames included), if any. For tests and benchmarks.
std::optional<uint32_t> findWindowTitled(std::string_view title);
// The same over a connection of the caller's, for one who asks often.
std::optional<uint32_t> findWindowTitled(xcb_connection_t *connection, std::string_view title);

} // namespace mailwick
