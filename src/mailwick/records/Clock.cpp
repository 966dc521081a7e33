#include "Clock.h"

#ifdef MAILWICK_TEST_HOOKS
#include <QElapsedTimer>
#endif

namespace mailwick {

namespace {

#ifdef MAILWICK_TEST_HOOKS
// A positive length in milliseconds from the environment, else the program's own.
int lengthMs(const char *variable, int ownMs)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(variable, &ok);
    return ok && ms > 0 ? ms : ownMs;
}
#define LENGTH_MS(variable, ownMs) lengthMs(variable, ownMs)
#else
// Not even the variable's name is in a release.
#define LENGTH_MS(variable, ownMs) (ownMs)
#endif

} // namespace

Clock systemClock()
{
#ifdef MAILWICK_TEST_HOOKS
    static const QDateTime testStart
        = QDateTime::fromString(qEnvironmentVariable("MAILWICK_TEST_CLOCK"), Qt::ISODate);
    if (testStart.isValid()) {
        // Runs from the first reading on, so the process sees its time pass.
        static const QElapsedTimer since = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return [] { return testStart.addMSecs(since.elapsed()); };
    }
#endif
    return [] { return QDateTime::currentDateTime(); };
}

int reportScanMs()
{
    return LENGTH_MS("MAILWICK_TEST_SCAN_MS", 59000);
}

int idleTickMs()
{
    return LENGTH_MS("MAILWICK_TEST_IDLE_TICK_MS", 1000);
}

} // namespace mailwick

#undef LENGTH_MS
