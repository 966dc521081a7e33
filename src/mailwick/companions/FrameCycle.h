#pragma once

// The animation window's frame walk, without a clock: the window's timer calls tick() and
// waits interval() before the next one.

#include <QList>

namespace mailwick {

class FrameCycle {
public:
    // Element 0 shown alone; the first wait is its own delay. repeatCount as cut from the
    // file: 0 loops for ever, n plays n + 1 cycles, kNoLooping plays one.
    void start(const QList<int> &delaysMs, int repeatCount);

    // Shows the next hidden element for its own delay; after the last one a cycle ends, and
    // either the animation stops (all elements stay shown) or element 0 is shown alone again.
    void tick();

    bool running() const { return m_running; }
    int interval() const { return m_interval; }
    // Elements 0 .. visibleCount() - 1 are shown, the rest hidden.
    int visibleCount() const { return m_visible; }
    int completedCycles() const { return m_cycles; }

private:
    void wait(int delayMs);

    QList<int> m_delays;
    int m_repeatCount = 0;
    int m_visible = 0;
    int m_cycles = 0;
    int m_interval = 0;
    bool m_running = false;
};

} // namespace mailwick
