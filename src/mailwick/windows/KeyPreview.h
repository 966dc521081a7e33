#pragma once

// A window sees its keys before the child that has the focus: a push button or a list with the
// focus would otherwise take Escape, Return or the arrow keys and the window's own keys would
// never run. The handler returns true when it used the key; the focused child then never sees
// it. Every key press of the window and of all its children, present and future, passes
// through the handler first.

#include <functional>

class QKeyEvent;
class QWidget;

namespace mailwick {

using KeyPreviewHandler = std::function<bool(QKeyEvent *)>;

// One handler per window; a second call replaces the first. The handler is dropped when the
// window is destroyed.
void setKeyPreview(QWidget *window, KeyPreviewHandler handler);
void clearKeyPreview(QWidget *window);

// Return in a dialog of the program: the push button that has the focus is pressed (true);
// false when no push button has it, and the window does its default action.
bool pressFocusedButton(QWidget *window);

} // namespace mailwick
