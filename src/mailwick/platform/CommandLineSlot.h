#pragma once

// The one-slot hand-over of a request between processes: the CommandLine setting, guarded by
// an inter-process lock so that quick hand-overs neither overwrite nor lose each other.

#include <QString>

namespace mailwick {

// Waits (bounded) until the slot is empty, then writes the text. False when the slot stayed
// full for the whole wait: the caller must not count on the hand-over then.
bool putCommandLine(const QString &text, int timeoutMs = 4000);

// Reads and empties the slot in one step; "error" when it was empty.
QString takeCommandLine();

// Waits (bounded) until a receiver has taken the text. If it is still there at the end, it is
// taken back and false is returned, so the caller can show the request itself.
bool waitUntilTaken(const QString &text, int timeoutMs = 3000);

} // namespace mailwick
