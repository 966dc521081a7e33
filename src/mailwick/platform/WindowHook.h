#pragma once

// The receiving side of a hand-over: a hooked window that gets the hand-over message makes a
// new request from the CommandLine slot. Windows call InstallHook at load and RemoveHook at
// unload; everything else reaches them unchanged.

#include <functional>

class QWidget;

namespace mailwick {

void InstallHook(QWidget *window);
void RemoveHook(QWidget *window);

// What a hand-over message starts; set once by the program (a request with option 3).
// It runs after the event has been handled, from the event loop.
void setHandOverHandler(std::function<void()> handler);

// Whether the window is hooked now.
bool isHooked(const QWidget *window);

} // namespace mailwick
