/*
 * One table for the whole process, built on the first call and shared by every caller.
 */
#include "WindowOpeners.h"

namespace mailwick {

WindowOpeners &windowOpeners()
{
    static WindowOpeners openers;
    return openers;
}

} // namespace mailwick
