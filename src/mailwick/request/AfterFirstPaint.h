#pragma once

// Work that follows a window's first picture instead of holding it back: a write that waits
// for the disk, or building the next window.

#include <functional>

class QWidget;

namespace mailwick {

// Runs the work once, from the loop, just after the window's first paint has gone to the
// screen. A window that goes before it was ever painted drops the work.
void afterFirstPaint(QWidget *window, std::function<void()> work);

} // namespace mailwick
