#pragma once

// Why a notification dialog went, and what that does to its message file. Only a person's
// own close throws a message away; whatever else ends a dialog keeps the message for the
// report, so that mail nobody read is never lost.

namespace mailwick {

enum class CloseReason {
    UserClose,     // the close button, Alt+X, the window manager's close
    Hide,          // the hide button, Alt+H: kept for the report
    TimeOut,       // faded out unread
    ReadElsewhere, // the watched message was read or removed in the mail program
    Flood,         // joined a flood's summary
    Dismissed,     // the report dismissed the message
    MarkedRead,    // Mark as Read marked it read in the user's mail: kept for the report
};

enum class FileOnClose { Delete, Keep };

FileOnClose fileOnClose(CloseReason reason);

} // namespace mailwick
