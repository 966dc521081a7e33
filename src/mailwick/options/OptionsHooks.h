#pragma once

// What the options window asks of layers above its own; start-up fills it in once, and the
// window calls an entry only when it is set.

#include <QString>

#include <functional>

namespace mailwick {

struct OptionsHooks {
    // Writes the first state of a mailbox the user adds to the watched folders: what is there
    // now is known, what lands after it is told, also before any service runs.
    std::function<bool(const QString &path)> watchSnapshot;
    // Starts the resident service (mailwick -Schedule) in a process of its own.
    std::function<bool()> startService;
};

OptionsHooks &optionsHooks();

} // namespace mailwick
