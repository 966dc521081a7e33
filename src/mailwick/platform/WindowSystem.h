#pragma once

namespace mailwick {

// Sends what the program has asked of the X server so far. A window property changed from a
// timer (the fading opacity) would otherwise wait until the next input event reached the
// program. Does nothing away from X11.
void flushWindowSystem();

} // namespace mailwick
