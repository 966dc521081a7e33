#pragma once

// The receiving side of a hand-over: while the process has a hooked window (a notification,
// the report, the resident service's hidden window), it listens on the user's hand-over
// socket (HandOverSocket.h) and makes a new request from each text it is handed. Windows call
// installHook at load and removeHook at unload; the last one removed stops the listening.

#include <functional>
#include <string>

class QWidget;

namespace mailwick {

void installHook(QWidget *window);
void removeHook(QWidget *window);

// What a hand-over starts; set once by the program. It gets the sender's argument text and
// runs from the event loop; once it returns (the request shown or kept) the sender is told.
void setHandOverHandler(std::function<void(const std::string &text)> handler);

// The resident service takes the socket over from a first start that listens: later senders
// reach the service, which outlives it.
void claimHandOvers();

// Whether the window is hooked now.
bool isHooked(const QWidget *window);

// Whether this process listens for hand-overs now.
bool listeningForHandOvers();

} // namespace mailwick
