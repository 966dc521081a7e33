/*
 * Holds the single process-wide hooks table that start-up fills in.
 */
#include "OptionsHooks.h"

namespace mailwick {

OptionsHooks &optionsHooks()
{
    static OptionsHooks hooks;
    return hooks;
}

} // namespace mailwick
