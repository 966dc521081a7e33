#pragma once

// Opening a notification as the program does, then waiting until its request is held: a
// modern dialog takes its message file over only once it has first been painted.

#include "request/NotificationRoad.h"

#include <QTest>

#include <memory>

namespace mailwick::test {

inline QWidget *openHeld(Request request, std::function<void()> onClosed = {})
{
    auto held = std::make_shared<bool>(false);
    QWidget *window = openNotification(std::move(request), std::move(onClosed), systemClock(), [held] { *held = true; });
    QTest::qWaitFor([&] { return *held; }, 5000);
    return window;
}

} // namespace mailwick::test
