#pragma once

class QWidget;

namespace mailwick {

// Sends what the program has asked of the X server so far. A window property changed from a
// timer (the fading opacity) would otherwise wait until the next input event reached the
// program. Does nothing away from X11.
void flushWindowSystem();

// Asks the X server to keep the window's picture while other windows cover it (backing store).
// Without a compositing manager a covered window has no picture of its own: uncovered, it would
// show whatever covered it until its process paints again, and a capture of the window reads
// black. Call once the window exists; does nothing away from X11.
void keepPictureWhenCovered(const QWidget *window);

} // namespace mailwick
