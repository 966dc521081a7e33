#pragma once

// The usage that "--help" prints and the help box shows, line by line, with its last line
// feed. Plain C++: the light start prints it without Qt.

namespace mailwick {

const char *usageText();

} // namespace mailwick
