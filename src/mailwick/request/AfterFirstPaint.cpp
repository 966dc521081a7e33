/*
 * Runs a callback once, from the event loop, after a window's first paint: a helper parented to
 * the window filters its events and, on the first Paint, queues the work on a zero timer so it
 * runs after that paint. A window destroyed before painting takes the helper with it, and the work
 * never runs.
 */
#include "AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace mailwick {

namespace {

class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *window, std::function<void()> work) : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_due) {
            m_due = true;
            // After this paint is flushed.
            QTimer::singleShot(0, this, [this] {
                // Taking the function out leaves the member empty, so a second firing cannot run
                // it again.
                const std::function<void()> work = std::exchange(m_work, {});
                if (work)
                    work();
            });
        }
        return false;
    }

private:
    std::function<void()> m_work;
    bool m_due = false;
};

} // namespace

void afterFirstPaint(QWidget *window, std::function<void()> work)
{
    if (window && work)
        new AfterFirstPaint(window, std::move(work));
}

} // namespace mailwick
