#pragma once

// What a start's text asks for, as far as the light start can tell it without Qt.

#include <string_view>

namespace mailwick {

enum class LightAction {
    Notification, // notification switches
    Nothing,      // a text that asks for nothing: the start ends at once
    Other,        // a whole-line switch, the help, or a text only the windows part can tell
};

// What a start's text asks for, as far as it can be told without Qt; the windows part's
// classifyArguments agrees wherever this does not answer Other. A text without "/" is told
// here only when it is plain ASCII: other letters may fold to a switch's own.
LightAction lightAction(std::string_view argumentText);

} // namespace mailwick
