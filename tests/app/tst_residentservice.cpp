// The resident service holds the kept messages' names and alarms, not the report's rows: the
// report is made when it is shown and freed when it is closed, and the count follows the folder
// meanwhile.
#include "TestEnvironment.h"
#include "app/ResidentService.h"
#include "platform/WindowHook.h"
#include "records/Folders.h"
#include "report/KeptIndex.h"
#include "report/ReportModel.h"
#include "report/reportF.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QtTest>

using namespace mailwick;
using namespace mailwick::test;

namespace {

QByteArray message(const QByteArray &subject, const QByteArray &alarm = {})
{
    return alarm + "From: Ann <ann@example.org>\nSubject: " + subject
           + "\nTo: bob@example.org\nDate: Tue, 14 Dec 2004 12:05:33 +0100\n\nHello.\n";
}

QString kept(int number, const QByteArray &content)
{
    return writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(number), content);
}

// Report rows anywhere in the process.
int reportRowsInProcess()
{
    int rows = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (const ReportModel *model : window->findChildren<ReportModel *>())
            rows += model->rowCount();
    }
    return rows;
}

} // namespace

class ResidentServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettingsAndData(); }
    void cleanup()
    {
        if (QPointer<reportF> report = reportF::instance()) {
            report->close();
            QTRY_VERIFY(!report);
        }
    }

    // Closed, the report is gone with its rows and the count still follows the folder; opened
    // again, it lists the messages as they are now.
    void reportIsMadeWhenShownAndFreedWhenClosed()
    {
        for (int i = 1; i <= 3; ++i)
            kept(i, message("Message " + QByteArray::number(i)));
        ResidentService service([](const AlarmRow &) {});
        service.index()->scan();
        service.index()->finishReading();
        QCOMPARE(service.index()->count(), 3);
        QVERIFY(!reportF::instance());
        QCOMPARE(reportRowsInProcess(), 0);
        // Later starts hand over to a hidden window of the report's title.
        QVERIFY(service.handOverWindow());
        QCOMPARE(service.handOverWindow()->windowTitle(), QStringLiteral("Bulletin Board"));
        QVERIFY(isHooked(service.handOverWindow()));
        QVERIFY(!service.handOverWindow()->isVisible());

        service.toggleReport();
        QPointer<reportF> report = reportF::instance();
        QVERIFY(report);
        QVERIFY(report->isVisible());
        report->scanner()->finishReading();
        QCOMPARE(report->model()->rowCount(), 3);

        service.toggleReport(); // shown: the click closes it
        QTRY_VERIFY(!report);
        QCOMPARE(reportRowsInProcess(), 0);

        kept(4, message("Message 4"));
        kept(5, message("Message 5"));
        QVERIFY(QFile::remove(messagesFolder() + QStringLiteral("message_1.MSG")));
        // The folder's watch brings the scan: no scan is called here.
        QTRY_COMPARE(service.index()->count(), 4);
        QCOMPARE(reportRowsInProcess(), 0);

        service.toggleReport();
        report = reportF::instance();
        QVERIFY(report);
        report->scanner()->finishReading();
        QCOMPARE(report->model()->rowCount(), 4);
        QVERIFY(!report->model()->findKey(messagesFolder() + QStringLiteral("message_1.MSG")));
        QVERIFY(report->model()->findKey(messagesFolder() + QStringLiteral("message_5.MSG")));
    }

    // Only messages with an alarm are checked, by the service alone, with what a reminder
    // shows; what the firing makes of the alarm shows in an open report.
    void serviceFiresAndTheReportShowsIt()
    {
        const QString withAlarm = kept(1, message("Lunch", "X-Alarm-Time: 10:01\nX-Alarm-Mode: 4\n"));
        kept(2, message("No alarm"));
        QList<AlarmRow> checked;
        ResidentService service([&checked](const AlarmRow &row) { checked.append(row); });
        service.index()->scan();
        service.index()->finishReading();
        QCOMPARE(service.index()->alarmCount(), 1);
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked[0].key, withAlarm);
        QCOMPARE(checked[0].mode, qint16(4));
        QCOMPARE(checked[0].subject, QStringLiteral("Lunch"));
        QCOMPARE(checked[0].sender, QStringLiteral("Ann <ann@example.org>"));
        QCOMPARE(checked[0].recipients, QStringLiteral("bob@example.org"));
        QVERIFY(!checked[0].sentText.isEmpty());

        service.toggleReport();
        QPointer<reportF> report = reportF::instance();
        QVERIFY(report);
        report->scanner()->finishReading();
        report->synchronize();
        QCOMPARE(checked.size(), 1); // the report does not fire on its own

        QVERIFY(checked[0].update);
        checked[0].update(0, QStringLiteral("10:01"));
        QCOMPARE(service.index()->alarmMode(withAlarm), qint16(0));
        QCOMPARE(report->model()->findKey(withAlarm)->alarmMode, qint16(0));

        // A disarmed alarm is not checked again.
        service.index()->scan();
        QCOMPARE(checked.size(), 1);
    }

    // The service holds a few bytes a message for a folder of many.
    void heldMemoryIsSmall()
    {
        constexpr int kCount = 2000;
        for (int i = 1; i <= kCount; ++i)
            kept(i, message("Message " + QByteArray::number(i)));
        ResidentService service([](const AlarmRow &) {});
        service.index()->scan();
        service.index()->finishReading();
        QCOMPARE(service.index()->count(), kCount);
        QVERIFY2(service.index()->heldBytes() < size_t(kCount) * 100,
                 QByteArray::number(qulonglong(service.index()->heldBytes())));
    }
};

MAILWICK_TEST_MAIN(ResidentServiceTest)
#include "tst_residentservice.moc"
