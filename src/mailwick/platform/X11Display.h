#pragma once

// Whether the X display can be reached, asked before any window library is loaded. Plain xcb.

namespace mailwick {

// Whether an X display can be reached (DISPLAY set and the server answering).
bool displayReachable();

} // namespace mailwick
