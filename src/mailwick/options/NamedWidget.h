#pragma once

// The options' windows name their controls as they make them: tests and tools find them by
// these names.

#include <QLatin1String>

namespace mailwick {

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace mailwick
