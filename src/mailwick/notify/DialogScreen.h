#pragma once

class QScreen;

namespace mailwick {

// The screen the dialogs open on: the primary one, or, with DialogScreen set to 1, the one
// that holds the pointer (the primary when the pointer is on none).
QScreen *dialogScreen();
// The same with the setting already read.
QScreen *dialogScreen(bool onPointerScreen);

} // namespace mailwick
