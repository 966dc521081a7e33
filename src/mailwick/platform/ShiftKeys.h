#pragma once

// Whether the left or the right Shift key is down right now, each asked on its own from the
// X server's keymap (a click counts as made with Shift when either is held). Without an X11
// connection both follow the application's combined Shift state.

namespace mailwick {

bool leftShiftDown();
bool rightShiftDown();

} // namespace mailwick
