#pragma once

// The receiving side of a hand-over: a hooked window that gets the hand-over message makes a
// new request from the CommandLine slot. Windows call installHook at load and removeHook at
// unload; everything else reaches them unchanged.

#include <cstdint>
#include <functional>

class QWidget;

namespace mailwick {

void installHook(QWidget *window);
void removeHook(QWidget *window);

// What a hand-over message starts; set once by the program. It gets the token the message
// carries (the text it was sent for) and runs after the event has been handled, from the
// event loop.
void setHandOverHandler(std::function<void(uint32_t token)> handler);

// Whether the window is hooked now.
bool isHooked(const QWidget *window);

} // namespace mailwick
