#pragma once

// The state a folder starts with when the user adds it in the options: what is there then is
// known, and what lands after it is new, also when no service runs yet. Not a time: fetchers
// set a message file's times from its Date: line.

#include "WatchState.h"

#include <optional>

namespace mailwick {

// The lock of the one process that watches; the options take it to write a snapshot.
QString watchLockPath();

// What the folder or mbox at the path holds now, as its state; nothing when it cannot be read.
std::optional<WatchState> watchSnapshot(const QString &path);

// The mbox's part: where its whole messages end, and what identifies the file.
bool snapshotMbox(const QString &path, WatchState &state);

// Writes the snapshot of a path (as watched, records/WatchedPaths) as its state. A service
// that watches the path already keeps its own state, which is left alone. False when nothing
// was written.
bool writeWatchSnapshot(const QString &path);

} // namespace mailwick
