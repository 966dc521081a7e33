#include "Clock.h"

namespace mailwick {

Clock systemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace mailwick
