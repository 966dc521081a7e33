#pragma once

// The notification switches of a command line as UTF-8 bytes: the decoding of an argument, the
// cut before each switch and the "type=" value. Plain C++, so the light start reads them
// without loading Qt; NotificationSwitches.h gives the same as QString.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mailwick {

// The notification switches, each by the prefix that follows its "/".
enum class Switch { MessagePath, Sender, Recipients, Subject, Date, Skin, Type };
struct SwitchPrefix {
    std::string_view prefix;
    Switch name;
};
inline constexpr std::array<SwitchPrefix, 7> kSwitchPrefixes{{
    {"m=", Switch::MessagePath},
    {"f=", Switch::Sender},
    {"t=", Switch::Recipients},
    {"s=", Switch::Subject},
    {"d=", Switch::Date},
    {"skin=", Switch::Skin},
    {"type=", Switch::Type},
}};

// One argument's bytes as UTF-8: each switch value (the bytes from one "/" + switch prefix to
// the next) stays as it is when it is valid UTF-8 (a byte order mark at its start dropped),
// else each of its bytes is read as Latin-1.
std::string decodeArgumentBytes(std::string_view bytes);

// argv[1..], each decoded, joined with single blanks.
std::string argumentText(int argc, char **argv);

// True when the text at from starts with a switch prefix ("m=", "f=", ... "type=").
bool startsWithSwitchPrefix(std::string_view text, size_t from);

// The pieces between the "/"s that are immediately followed by a switch prefix (those "/"s
// dropped); the text before the first such "/" is a piece of its own.
std::vector<std::string_view> cutSwitchText(std::string_view text);

// A "type=" value: a decimal number with blanks allowed around it, rounded down; none for
// anything else or a value outside the 16-bit range.
std::optional<int16_t> readSwitchType(std::string_view value);

// The type a start's text asks for: the first "type=" switch with a valid value, else the
// shown type. Only that one shows a notification; a start of any other type ends at once.
inline constexpr int16_t kShownNotificationType = 1;
int16_t notificationType(std::string_view text);

} // namespace mailwick
