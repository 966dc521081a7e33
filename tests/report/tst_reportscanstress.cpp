// The report list scanning the messages folder again and again while eight processes take
// message files over into it: it never lists a message twice or half-written, and in the end
// lists every one.
#include "TestEnvironment.h"
#include "records/Folders.h"
#include "report/ReportModel.h"
#include "report/ReportScan.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <memory>
#include <vector>

using namespace mailwick;
using namespace mailwick::test;

class ReportScanStressTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettingsAndData(); }

    void scanWhileTakingOver()
    {
        // Eight workers with fifty files each, so 8 × 50 = 400 messages must be listed at the end.
        constexpr int processes = 8;
        constexpr int filesEach = 50;
        QDir().mkpath(messagesFolder());
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int p = 0; p < processes; ++p) {
            workers.push_back(std::make_unique<QProcess>());
            // Each worker gets its own incoming folder, a file count and a prefix from p0 to p7,
            // so a subject such as "p3 17" can come from only one worker and one file.
            workers.back()->start(QStringLiteral(TAKEOVER_WORKER),
                                  {temporaryRoot() + QStringLiteral("/incoming/p%1").arg(p),
                                   QString::number(filesEach), QStringLiteral("p%1").arg(p)});
        }
        // Every worker must print "ready" before any is told "go", so the workers' take-overs
        // start together and overlap the scans.
        for (auto &worker : workers) {
            QVERIFY(worker->waitForStarted());
            while (!worker->canReadLine())
                QVERIFY(worker->waitForReadyRead(30000));
            QCOMPARE(worker->readLine(), QByteArray("ready\n"));
        }

        ReportModel model(messagesFolder());
        ReportScan scan(&model, QStringLiteral("MSG"));
        const QRegularExpression subject(QStringLiteral("^p[0-7] \\d+$"));
        // Collects the distinct subjects that match the pattern and leaves out a malformed or
        // repeated row, so the set becomes smaller than rowCount and the comparison in the
        // scanning loop fails.
        const auto listedSubjects = [&] {
            QSet<QString> subjects;
            for (int i = 0; i < model.rowCount(); ++i) {
                const QString s = model.rowAt(i).subject();
                // A file read before it was whole would stay listed without its subject.
                if (!subject.match(s).hasMatch() || subjects.contains(s))
                    qWarning("listed wrongly: \"%s\"", qPrintable(s));
                else
                    subjects.insert(s);
            }
            return subjects;
        };

        for (auto &worker : workers)
            worker->write("go\n");
        int scans = 0;
        const auto running = [&] {
            for (auto &worker : workers) {
                if (worker->state() != QProcess::NotRunning)
                    return true;
            }
            return false;
        };
        // Scans as long as any worker is still running; each pass must finish its reading before
        // the rows are checked, and processing events lets QProcess notice that a worker has
        // exited.
        while (running()) {
            scan.scan();
            scan.finishReading();
            QCOMPARE(listedSubjects().size(), model.rowCount());
            ++scans;
            QCoreApplication::processEvents();
        }
        // A worker that exits with a nonzero code fails the test before the final count.
        for (auto &worker : workers)
            QCOMPARE(worker->exitCode(), 0);
        // One more scan after every worker has exited picks up files that were taken over after
        // the last scan in the loop.
        scan.scan();
        scan.finishReading();
        const QSet<QString> subjects = listedSubjects();
        QCOMPARE(model.rowCount(), processes * filesEach);
        QCOMPARE(subjects.size(), processes * filesEach);
        qInfo("%d scans while taking over", scans);
    }
};

MAILWICK_TEST_MAIN(ReportScanStressTest)
#include "tst_reportscanstress.moc"
