#pragma once

// Fading in, the time-out and fading out of a modern dialog. The window's two timers only
// call tick() (every 50 ms) and secondTick() (every second) and do what the result says, so
// the whole course runs without a clock in tests.

#include <QtGlobal>

namespace mailwick {

inline constexpr int kFadeIntervalMs = 50;
inline constexpr int kFadeStep = 3;
inline constexpr int kTimeOutIntervalMs = 1000;

class ModernFade {
public:
    ModernFade(qint16 alphaMax, qint16 timeOutSeconds);

    struct Step {
        qint16 alpha = 0;    // to apply; a value outside 0 to 255 leaves the window as it is
        bool close = false;  // fading out has ended
    };
    // One tick of the fade timer.
    Step tick();
    // One tick of the time-out timer.
    void secondTick();
    // The pointer rests on the dialog: the count stops, and a dialog that is fading out comes
    // back to its full opacity (the fade timer runs again).
    void pointerEntered();
    // The pointer has gone: the count starts again from nothing.
    void pointerLeft();
    bool pointerOver() const { return m_pointerOver; }

    qint16 alpha() const { return m_alpha; }
    qint16 alphaMax() const { return m_alphaMax; }
    bool fadeUp() const { return m_fadeUp; }
    bool fadingOut() const { return m_fadingOut; }
    qint16 secondsShown() const { return m_secondsShown; }
    // Whether each timer runs now.
    bool fadeTimerOn() const { return m_fadeTimerOn; }
    bool timeOutTimerOn() const { return m_timeOutTimerOn; }

private:
    qint16 m_alphaMax;
    qint16 m_timeOutSeconds;
    qint16 m_alpha = 0;
    qint16 m_secondsShown = 0;
    bool m_fadeUp = true;
    bool m_fadingOut = false;
    bool m_pointerOver = false;
    bool m_fadeTimerOn = true;
    bool m_timeOutTimerOn;
};

} // namespace mailwick
