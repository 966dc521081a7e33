#pragma once

// Writing to a file descriptor in whole. Plain C++.

#include <cstddef>

namespace mailwick {

// All of the bytes, through short writes and interruptions. False on an error.
bool writeAll(int fd, const char *data, std::size_t size);

} // namespace mailwick
