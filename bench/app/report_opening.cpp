// The report opened from the resident service's icon: the service counts the kept messages of
// the data folder (MAILWICK_HOME) with the report closed, then a click on its icon opens the
// report, timed to the window listing every message. bench_report runs it and prints its line:
//
//     opened <wall ms> <processor ms> <rows listed> <messages the service counted>
#include "app/ResidentService.h"
#include "report/KeptIndex.h"
#include "report/ReportModel.h"
#include "report/reportF.h"

#include <QApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

using namespace mailwick;

namespace {

double cpuNowMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ResidentService service([](const AlarmRow &) {});
    service.index()->scan();
    service.index()->finishReading();
    QApplication::processEvents();

    const double cpuStart = cpuNowMs();
    QElapsedTimer clock;
    clock.start();
    service.toggleReport();
    reportF *window = reportF::instance();
    while (window && window->scanner()->reading())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double wallMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("opened %.1f %.1f %d %d\n", wallMs, cpuNowMs() - cpuStart, window ? window->model()->rowCount() : 0,
                service.index()->count());
    return window ? 0 : 1;
}
