#include "ProcessLife.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace mailwick {

namespace {

struct Held {
    QSet<const QObject *> windows;
    std::function<void()> lastGone;
};

Held &held()
{
    static Held h;
    return h;
}

} // namespace

void holdProcess(QWidget *window)
{
    if (!window || held().windows.contains(window))
        return;
    held().windows.insert(window);
    QObject::connect(window, &QObject::destroyed, [window] {
        // A window released before its end (or held twice) ends nothing.
        if (!held().windows.remove(window))
            return;
        if (held().windows.isEmpty() && held().lastGone)
            // From the loop: a window that closes while another opens must not end the process.
            QTimer::singleShot(0, [] {
                if (held().windows.isEmpty() && held().lastGone)
                    held().lastGone();
            });
    });
}

void releaseProcess(QWidget *window)
{
    held().windows.remove(window);
}

int heldWindowCount()
{
    return int(held().windows.size());
}

void setLastWindowGoneHandler(std::function<void()> handler)
{
    held().lastGone = std::move(handler);
}

} // namespace mailwick
