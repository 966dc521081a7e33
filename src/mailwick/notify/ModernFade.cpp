/*
 * Keeps a modern dialog's opacity and time-out as plain state. tick() moves alpha by kFadeStep, up
 * to alphaMax and, once fading out, down until close. secondTick() counts seconds while the
 * pointer is away and starts the fade-out at the time-out. The pointer entering pauses the count
 * and turns a fade-out back up.
 */
#include "ModernFade.h"

#include <limits>

namespace mailwick {

ModernFade::ModernFade(qint16 alphaMax, qint16 timeOutSeconds)
    : m_alphaMax(alphaMax)
    , m_timeOutSeconds(timeOutSeconds)
    , m_timeOutTimerOn(timeOutSeconds > 0)
{
}

ModernFade::Step ModernFade::tick()
{
    Step step;
    if (!m_fadeTimerOn)
        return {m_alpha, false};
    m_alpha = qint16(m_alpha + (m_fadeUp ? kFadeStep : -kFadeStep));
    if (m_alpha > m_alphaMax)
        m_fadeUp = false;
    else if (m_alpha < 0)
        m_fadeUp = true;
    step.alpha = m_alpha;
    // Fading in from 0 with alphaMax 255, the 85th tick gives 255 (above 254) and the fade timer
    // stops.
    if (m_alpha > m_alphaMax - 1 && !m_fadingOut)
        m_fadeTimerOn = false;
    // Fading out from 255, the 85th tick reaches 0 and asks for the window to close.
    if (m_fadingOut && m_alpha < 1) {
        m_fadeTimerOn = false;
        step.close = true;
    }
    return step;
}

void ModernFade::secondTick()
{
    if (!m_timeOutTimerOn || m_pointerOver)
        return;
    // A dialog left open for nine hours stops counting rather than wrapping round.
    if (m_secondsShown < std::numeric_limits<qint16>::max())
        ++m_secondsShown;
    // Equality makes this fire once, on the exact second, not on every later tick.
    if (m_secondsShown == m_timeOutSeconds && m_timeOutSeconds > 0) {
        m_fadeUp = false;
        m_fadingOut = true;
        m_fadeTimerOn = true;
    }
}

void ModernFade::pointerEntered()
{
    m_pointerOver = true;
    if (!m_fadingOut)
        return;
    m_fadingOut = false;
    m_fadeUp = true;
    m_fadeTimerOn = true;
}

void ModernFade::pointerLeft()
{
    if (!m_pointerOver)
        return;
    m_pointerOver = false;
    // Leaving restarts the full time-out from zero.
    m_secondsShown = 0;
}

} // namespace mailwick
