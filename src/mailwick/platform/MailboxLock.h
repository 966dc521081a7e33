#pragma once

// Whether a mail program is writing an mbox now. Delivery agents and mail readers lock it
// while they write: a dot-lock beside it, an fcntl (POSIX or open file description) lock or a
// flock on the file; a reader that honours none would see a message cut in the middle. Every
// check only looks: the watch never takes a lock on the user's mailbox, which would hold up
// the mail tools.

#include <QString>

namespace mailwick {

// A dot-lock left older than this is stale, by the rule the mail tools share (liblockfile's);
// a lock held longer than this is held too long.
inline constexpr int kMailboxLockStaleSeconds = 300;

bool mailboxBeingWritten(const QString &path);

} // namespace mailwick
