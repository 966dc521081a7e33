#pragma once

// The program has no main window: a process lives while it has a window of its own, shown or
// hidden (the resident service's hidden window keeps it alive too). Every top-level
// window of the program calls holdProcess when it is created; when the last held window has
// been destroyed, the handler that start-up set runs (it ends the process unless something
// else, such as a pending bus call, still needs it).

#include <functional>

class QWidget;

namespace mailwick {

void holdProcess(QWidget *window);
// The window no longer holds the process (a window built ahead of its use, kept hidden until
// a request takes it); holdProcess holds it again. The last held window's end is not run here.
void releaseProcess(QWidget *window);
int heldWindowCount();
void setLastWindowGoneHandler(std::function<void()> handler);

} // namespace mailwick
