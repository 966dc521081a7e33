/*
 * Walks frames for a timer it does not own. start() resets to element 0 alone, and each tick()
 * reveals one more element for that element's delay. At a cycle's end it either stops or starts
 * again from element 0, by the repeat count.
 */
#include "FrameCycle.h"

#include "GifCutter.h"

namespace mailwick {

void FrameCycle::start(const QList<int> &delaysMs, int repeatCount)
{
    m_delays = delaysMs;
    m_repeatCount = repeatCount;
    m_cycles = 0;
    m_visible = m_delays.isEmpty() ? 0 : 1;
    m_running = true;
    wait(m_delays.value(0, 0));
}

void FrameCycle::wait(int delayMs)
{
    // A delay of 0 switches the timer off: the animation halts on that frame.
    m_interval = delayMs;
    if (delayMs <= 0)
        m_running = false;
}

void FrameCycle::tick()
{
    if (!m_running)
        return;
    if (m_visible < m_delays.size()) {
        wait(m_delays.at(m_visible));
        ++m_visible;
        return;
    }
    if (m_repeatCount != 0) {
        ++m_cycles;
        // kNoLooping (-1) becomes 0, so the first cycle's end stops: one cycle. A count of 2 stops
        // when m_cycles reaches 3: three cycles.
        if (m_cycles > qMax(m_repeatCount, 0)) {
            m_running = false;
            return;
        }
    }
    m_visible = 1;
    wait(m_delays.at(0));
}

} // namespace mailwick
