#pragma once

// Whether a mail program is writing an mbox now. Delivery agents and mail readers lock it
// while they write (a dot-lock beside it, fcntl or flock on the file); a reader that honours
// neither would see a message cut in the middle.

#include <QString>

namespace mailwick {

bool mailboxBeingWritten(const QString &path);

} // namespace mailwick
