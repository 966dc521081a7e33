#pragma once

// The one way a message file is deleted: only when the file at its name is still the one the
// caller saw. A name can change hands while a window shows it (the report deletes a message, a
// new one takes the freed "message_" number), so a delete by name alone would throw away a
// message nobody has seen.

#include "FileIdentity.h"

#include <QString>

namespace mailwick {

enum class Removal {
    Removed,  // the file the caller saw is gone now
    Gone,     // nothing under the name any more: nothing to do
    Replaced, // another file holds the name: it stays
    Failed,   // it is the file, but it could not be deleted (see the error)
};

struct RemovalResult {
    Removal outcome = Removal::Failed;
    int error = 0; // errno, for Failed

    bool fileGone() const { return outcome == Removal::Removed || outcome == Removal::Gone; }
};

// Deletes the file at path when its identity (the name aside) equals seen. Links are followed
// for the comparison, as readers open them; the entry itself is what goes.
[[nodiscard]] RemovalResult removeMessageFile(const QString &path, const FileIdentity &seen);

// "Permission denied" and the like, for telling the user why a file stayed.
QString removalErrorText(const RemovalResult &result);

} // namespace mailwick
