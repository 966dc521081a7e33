/*
 * Only a user's close or a dismissal from the report deletes the file; every other reason keeps
 * it.
 */
#include "CloseReason.h"

namespace mailwick {

FileOnClose fileOnClose(CloseReason reason)
{
    switch (reason) {
    case CloseReason::UserClose:
    case CloseReason::Dismissed:
        return FileOnClose::Delete;
    case CloseReason::Hide:
    case CloseReason::TimeOut:
    case CloseReason::ReadElsewhere:
    case CloseReason::Flood:
    case CloseReason::MarkedRead:
        return FileOnClose::Keep;
    }
    // Reached only by a value outside the enumerators, which keeps the file.
    return FileOnClose::Keep;
}

} // namespace mailwick
