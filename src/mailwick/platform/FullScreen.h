#pragma once

namespace mailwick {

// Whether the window the desktop calls active (_NET_ACTIVE_WINDOW) fills the screen
// (_NET_WM_STATE_FULLSCREEN): a presentation, a video or a game. False away from X11.
bool activeWindowFullScreen();

} // namespace mailwick
