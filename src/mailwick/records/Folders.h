#pragma once

#include <QString>

namespace mailwick {

// The folder of the running executable: the two libraries are found there.
QString programFolder();
// $MAILWICK_HOME, else $XDG_DATA_HOME/mailwick (~/.local/share/mailwick). No trailing "/".
QString dataFolder();
// Folders inside the data folder, each ending in "/".
QString messagesFolder();
QString facesFolder();
QString skinsFolder();
// The release notes beside the data: mailwick.txt.
QString releaseNotesPath();

} // namespace mailwick
