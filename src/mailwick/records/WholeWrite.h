#pragma once

// Writing to a file descriptor in whole. Plain C++: the hand-over slot of the light start
// writes through it too.

#include <cstddef>

namespace mailwick {

// All of the bytes, through short writes and interruptions. False on an error.
bool writeAll(int fd, const char *data, std::size_t size);

} // namespace mailwick
