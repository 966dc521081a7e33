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
// runs from the event loop. It calls held once the request is safe with this process (its
// message file taken over, or the request kept): only then is the sender told that its request
// was taken. A request not held within the hand-over's wait is the sender's to show.
using HandOverHandler = std::function<void(const std::string &text, std::function<void()> held)>;
void setHandOverHandler(HandOverHandler handler);

// The resident service takes the socket over from a first start that listens: later senders
// reach the service, which outlives it.
void claimHandOvers();

// Whether the window is hooked now.
bool isHooked(const QWidget *window);

// Whether this process listens for hand-overs now.
bool listeningForHandOvers();

} // namespace mailwick
