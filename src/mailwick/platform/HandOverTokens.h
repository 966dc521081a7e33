#pragma once

// The token files of the hand-over (CommandLineSlot.h): each waiting writer holds one locked,
// named by its token, with the FIFO a receiver confirms through beside it. Plain C++.

#include <cstdint>
#include <string>
#include <string_view>

namespace mailwick::handover {

inline constexpr std::string_view kTokenPrefix = "mailwick-handover-";
inline constexpr std::string_view kTakenSuffix = ".taken";

std::string tokenPath(const std::string &folder, uint32_t token);
// The FIFO through which a receiver tells the waiting writer that it has taken the text.
std::string takenPath(const std::string &folder, uint32_t token);

enum class TokenState {
    Held,      // its writer still waits
    Abandoned, // nobody holds it, or it is no token file at all: a leftover
    Unknown,   // could not be looked at (out of descriptors, say): left alone
};

// Whether a writer holds the token file at that path locked. Only a regular file can be one;
// nothing else there is opened in a way that could block.
TokenState tokenState(const std::string &path);

// A token no other writer is likely to hold: never 0.
uint32_t randomToken();

} // namespace mailwick::handover
