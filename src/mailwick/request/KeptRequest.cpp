/*
 * Keeps a request without a window. A message file it owns moves into the messages folder;
 * otherwise its fields are written as a new message. The kept path comes back, or empty.
 */
#include "KeptRequest.h"

#include "QuietTime.h"
#include "records/FileTests.h"
#include "records/MessageFiles.h"
#include "settings/Settings.h"

namespace mailwick {

QString keepRequest(const RequestFields &fields, bool withFile)
{
    const QString extension = messageFileExtension();
    if (withFile && fileExists(fields.messagePath)) {
        const QString kept = takeOverMessageFile(fields.messagePath, extension);
        return isInMessagesFolder(kept) ? kept : QString(); // moved there, or there already
    }
    return keepMessageText(keptRequestText(fields), extension);
}

} // namespace mailwick
