#pragma once

// The resident service keeps the next notification window of each kind built and hidden, so
// that a request only fills it in and maps it. Everything a request or the settings decide is
// done as the window opens (the window reads it at its first show), so a ready window opens
// as a freshly built one does. A process that shows one notification and ends never turns
// this on: it would pay for a window nobody asks for.

namespace mailwick {

class classicF;
class transparentF;

// From now on a window of each kind waits, built once the event loop is idle.
void keepDialogsReady();

// The waiting window, or a new one when none waits; the next is built once the loop is idle.
// The window holds the process again, as a new one does.
transparentF *takeModernDialog();
classicF *takeClassicDialog();

// Whether a window of that kind waits (for tests).
bool modernDialogReady();
bool classicDialogReady();

} // namespace mailwick
