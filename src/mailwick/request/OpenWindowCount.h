#pragma once

#include <QtGlobal>

namespace mailwick {

// The process-wide count of open notification windows: 16-bit, raised by every request and
// lowered when a notification window unloads. A count of 1 marks the only open dialog.
class OpenWindowCount {
public:
    static qint16 value();
    static void raise(); // stops at 32767
    static void lower();
    static void reset(); // for tests
};

} // namespace mailwick
