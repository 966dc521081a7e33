#include "BoxWatcher.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "app/AlarmWiring.h"
#include "platform/WindowTag.h"
#include "records/Folders.h"
#include "records/HeaderBlock.h"
#include "reminders/AlarmTime.h"
#include "reminders/Reminders.h"
#include "reminders/scheduleF.h"
#include "report/ReportModel.h"
#include "report/reportF.h"
#include "request/NotificationRoad.h"
#include "request/QuietSummary.h"
#include "request/QuietTime.h"
#include "settings/Settings.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>

using namespace mailwick;
using namespace mailwick::test;

namespace {

const QByteArray kMessage = "From: Ann <ann@example.org>\nSubject: Lunch\nTo: bob@example.org\n"
                            "Date: Tue, 14 Dec 2004 12:05:33 +0100\n\nSee you at noon.\n";

QDateTime at(const QTime &time, int day = 1)
{
    return QDateTime(QDate(2026, 3, day), time);
}

} // namespace

// A reminder set in the editor, fired by a hidden report as the reminder service runs it;
// the report's scans are driven here instead of its timer.
class ReminderServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        clearSettingsAndData();
        installAlarmFiring();
        setDefaultAlarmCheck(alarmCheckFor(std::make_shared<AlarmFiring>([this] { return m_now; })));
    }
    void cleanup()
    {
        closeNotifications();
        if (QPointer<reportF> report = reportF::instance()) {
            report->close();
            QTRY_VERIFY(!report);
        }
    }

    // Once in one minute: fires in the next minute, not in the scan that lists it, and
    // never again in that report.
    void onceFiresOnce()
    {
        const QString path = keptMessage();
        setAlarm(path, at(QTime(10, 0, 30)), 3, QStringLiteral("1"));
        QVERIFY(contentOf(path).startsWith("X-Alarm-Time: " + defaultTimeText(QTime(10, 1)).toUtf8()
                                           + "\nX-Alarm-Mode: 4\n"));

        m_now = at(QTime(10, 0, 40));
        reportF *report = reportF::open(false);
        finishScan(report);
        QVERIFY(report->model()->findKey(path));
        QCOMPARE(notifications().size(), 0); // listed, not due yet

        scanAt(report, QTime(10, 1, 40));
        QTRY_COMPARE(notifications().size(), 1);
        closeNotifications(QTime(10, 1, 50));
        const ReportRow *row = report->model()->findKey(path);
        QVERIFY(row);
        QCOMPARE(row->alarmMode, qint16(0));
        QCOMPARE(row->alarmText, defaultTimeText(QTime(10, 1)));

        scanAt(report, QTime(10, 1, 55));
        scanAt(report, QTime(10, 1, 10), 2);
        QTest::qWait(100);
        QCOMPARE(notifications().size(), 0);
        QVERIFY(!report->isVisible());
    }

    // A reminder fires in its minute however its row came to show it: listed in that minute,
    // set in this process's editor while listed (shown at once), or written by another
    // process while listed (read at the next scan).
    void firesOnceItsRowShowsIt_data()
    {
        QTest::addColumn<bool>("listedFirst");
        QTest::addColumn<QString>("delay");    // minutes, set at 10:00:30
        QTest::addColumn<bool>("elsewhere");   // written by another process
        QTest::addColumn<bool>("firesAtOnce"); // without a further scan
        QTest::addRow("listed in the alarm's minute") << false << "1" << false << true;
        QTest::addRow("set here while listed") << true << "1" << false << false;
        QTest::addRow("set here while listed, due at once") << true << "0" << false << true;
        QTest::addRow("written elsewhere while listed") << true << "1" << true << false;
    }
    void firesOnceItsRowShowsIt()
    {
        QFETCH(bool, listedFirst);
        QFETCH(QString, delay);
        QFETCH(bool, elsewhere);
        QFETCH(bool, firesAtOnce);
        const QString path = keptMessage();
        const QTime alarm(10, delay.toInt());
        QPointer<reportF> report;
        if (listedFirst) {
            m_now = at(QTime(10, 0, 10));
            report = reportF::open(false);
            finishScan(report);
            QCOMPARE(report->model()->findKey(path)->alarmText, QStringLiteral("--"));
        }
        if (elsewhere) {
            const QByteArray block = readHeaderBlock(path);
            QVERIFY(replaceHeaderBlock(path, setHeaderField(setHeaderField(block, "X-Alarm-Mode", "4"),
                                                            "X-Alarm-Time", defaultTimeText(alarm))));
        } else {
            setAlarm(path, at(QTime(10, 0, 30)), 3, delay);
        }
        if (!report) {
            m_now = at(QTime(10, delay.toInt(), 5));
            report = reportF::open(false);
            finishScan(report);
        } else if (!elsewhere) {
            QCOMPARE(report->model()->findKey(path)->alarmText, defaultTimeText(alarm));
            QCOMPARE(report->model()->findKey(path)->alarmMode, qint16(4));
        }
        if (!firesAtOnce) {
            QTest::qWait(100);
            QCOMPARE(notifications().size(), 0);
            scanAt(report, QTime(10, 1, 10));
        }
        QTRY_COMPARE(notifications().size(), 1);
        closeNotifications(QTime(10, delay.toInt(), 50));
        QCOMPARE(report->model()->findKey(path)->alarmMode, qint16(0));
        scanAt(report, QTime(10, delay.toInt(), 55));
        QTest::qWait(100);
        QCOMPARE(notifications().size(), 0);
    }

    // A reminder set while the notification of the one before it is open is kept when that
    // notification closes, and fires in its own minute.
    void reminderSetWhileItsNotificationIsOpen()
    {
        const QString path = keptMessage();
        setAlarm(path, at(QTime(10, 0, 30)), 3, QStringLiteral("1"));
        m_now = at(QTime(10, 0, 40));
        reportF *report = reportF::open(false);
        finishScan(report);
        scanAt(report, QTime(10, 1, 5));
        QTRY_COMPARE(notifications().size(), 1);

        setAlarm(path, at(QTime(10, 1, 20)), 0, QStringLiteral("5")); // opens in mode 4
        QCOMPARE(report->model()->findKey(path)->alarmText, defaultTimeText(QTime(10, 6)));
        QCOMPARE(notifications().size(), 1);
        closeNotifications(QTime(10, 1, 30));
        QCOMPARE(report->model()->findKey(path)->alarmMode, qint16(4));
        QCOMPARE(report->model()->findKey(path)->alarmText, defaultTimeText(QTime(10, 6)));

        scanAt(report, QTime(10, 6, 1));
        QTRY_COMPARE(notifications().size(), 1);
    }

    // Every 15 minutes: fires, moves on by its interval, fires again then.
    void repeatFiresAgain()
    {
        const QString path = keptMessage();
        setAlarm(path, at(QTime(10, 45)), 2, QStringLiteral("15"));
        m_now = at(QTime(10, 59));
        reportF *report = reportF::open(false);
        finishScan(report);

        scanAt(report, QTime(11, 0, 2));
        QTRY_COMPARE(notifications().size(), 1);
        closeNotifications(QTime(11, 0, 30));
        QCOMPARE(report->model()->findKey(path)->alarmText, defaultTimeText(QTime(11, 15)));
        QCOMPARE(report->model()->findKey(path)->alarmMode, qint16(3));

        scanAt(report, QTime(11, 14, 59));
        QTest::qWait(100);
        QCOMPARE(notifications().size(), 0);
        scanAt(report, QTime(11, 15, 1));
        QTRY_COMPARE(notifications().size(), 1);
    }

    // The report and the reminder service, two processes of the program that both list a
    // reminder due in this minute and both check it: one dialog opens, whichever starts first.
    void twoProcessesOpenOneDialog_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::addRow("service first") << QStringList{"-Schedule", "-Report"};
        QTest::addRow("report first") << QStringList{"-Report", "-Schedule"};
    }
    void twoProcessesOpenOneDialog()
    {
        QFETCH(QStringList, order);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            MAILWICK_SKIP_MISSING("needs an X server");
        // Both must scan within the alarm's minute: their clocks start at 10:00:05, and they
        // scan every second. A build without the test hooks waits for a minute's start.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        constexpr int kScanMs = 1000;
        QTime now(10, 0, 5);
        if (testHooksBuiltIn()) {
            environment.insert(QStringLiteral("MAILWICK_TEST_CLOCK"), at(now).toString(Qt::ISODate));
            environment.insert(QStringLiteral("MAILWICK_TEST_SCAN_MS"), QString::number(kScanMs));
        } else {
            while (QTime::currentTime().second() > 40)
                QTest::qWait(500);
            now = QTime::currentTime();
        }
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"),
                      "X-Alarm-Time: " + defaultTimeText(QTime(now.hour(), now.minute())).toUtf8()
                          + "\nX-Alarm-Mode: 4\n" + kMessage);
        QProcess first, second;
        first.setProcessEnvironment(environment);
        second.setProcessEnvironment(environment);
        first.start(QStringLiteral(MAILWICK_EXECUTABLE), {order[0]});
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {order[1]});
        const auto end = qScopeGuard([&] {
            for (QProcess *process : {&first, &second}) {
                process->kill();
                process->waitForFinished();
            }
        });
        QVERIFY(first.waitForStarted() && second.waitForStarted());
        // Both have listed the message (the report shows it), and had time to check it: a
        // further scan of each, which sees the dialog's claim.
        QVERIFY(!waitForWindows(QStringLiteral("Bulletin Board")).isEmpty());
        QVERIFY(!waitForWindows(QStringLiteral("E-Mailwick")).isEmpty());
        QTest::qWait(testHooksBuiltIn() ? kScanMs + kScanMs / 2 : 4000);
        QCOMPARE(windowsTitled(QStringLiteral("E-Mailwick")).size(), 1);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(second.state(), QProcess::Running);
    }

    // While quiet a reminder opens no window, yet is not lost: each time it comes due it is
    // counted, and resuming says so beside the messages that arrived.
    void remindersWhileQuietAreSummedUp_data()
    {
        QTest::addColumn<int>("modePresses");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QTime>("setAt");
        QTest::addColumn<QList<QTime>>("scans"); // each in a minute the alarm is due
        QTest::addColumn<qint16>("modeAfter");
        QTest::addColumn<QString>("summary");
        QTest::addRow("once in one minute")
            << 3 << "1" << QTime(10, 0, 30) << QList<QTime>{QTime(10, 1, 40)} << qint16(0)
            << "0 messages arrived while quiet; 1 reminder came due.";
        QTest::addRow("every 15 minutes")
            << 2 << "15" << QTime(10, 45) << QList<QTime>{QTime(11, 0, 2), QTime(11, 15, 1)} << qint16(3)
            << "0 messages arrived while quiet; 2 reminders came due.";
    }
    void remindersWhileQuietAreSummedUp()
    {
        QFETCH(int, modePresses);
        QFETCH(QString, entry);
        QFETCH(QTime, setAt);
        QFETCH(QList<QTime>, scans);
        const QString path = keptMessage();
        setAlarm(path, at(setAt), modePresses, entry);
        // Quiet until resumed, from after the message arrived.
        QVERIFY(writeSetting(setting::QuietSince, QString::number(QDateTime::currentSecsSinceEpoch() + 5)));
        QVERIFY(writeSetting(setting::QuietUntil, QStringLiteral("0")));

        m_now = at(setAt);
        reportF *report = reportF::open(false);
        finishScan(report);
        for (int i = 0; i < scans.size(); ++i) {
            const ReportRow *row = report->model()->findKey(path);
            const ListedAlarm listed{path, row->alarmMode, row->alarmText, row->alarmInterval, {}, {}, {}, {}};
            scanAt(report, scans[i]);
            QTRY_COMPARE(readQuietTime().reminders, i + 1);
            QCOMPARE(notifications().size(), 0);
            // The reminder service in another process fires the same row in the same minute:
            // the reminder came due once.
            AlarmFiring service([this] { return m_now; });
            service.check(listed, {});
            QCOMPARE(readQuietTime().reminders, i + 1);
            QCOMPARE(notifications().size(), 0);
        }
        QFETCH(qint16, modeAfter);
        QTRY_COMPARE(report->model()->findKey(path)->alarmMode, modeAfter);
        QCOMPARE(contentOf(path).endsWith(kMessage), true);

        const Resumed resumed = resumeFromQuiet();
        QVERIFY(resumed.written);
        QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(resumed.summary);
        QVERIFY(box);
        QTEST(box->text(), "summary");
        QCOMPARE(readQuietTime().set, false);
        QCOMPARE(readQuietTime().reminders, 0);
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::AcceptRole)
                button->click();
        }
        QTRY_VERIFY(!box);
    }

    // Alt+T in the message's notification opens its editor; once in one minute writes the
    // alarm into that message.
    void altTInTheDialog()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs an X server and xdotool");
        if (QTime::currentTime() >= QTime(23, 58, 30))
            MAILWICK_SKIP("a delay of one minute would end tomorrow");
        installReminders();
        const QString path = keptMessage();
        openNotification(requestForFile(path));
        QTRY_COMPARE(notifications().size(), 1);
        QWidget *dialog = notifications().first();
        pressKey(QString::number(dialog->winId()), QStringLiteral("alt+t"));
        QPointer<scheduleF> editor;
        QTRY_VERIFY((editor = findEditor()));
        QCOMPARE(editor->messagePath(), path);
        QCOMPARE(windowTag(editor), path);
        QTRY_VERIFY(editor->isVisible());

        const QString id = QString::number(editor->winId());
        for (int mode = 2; mode <= 4; ++mode) {
            pressKey(id, QStringLiteral("alt+m"));
            QTRY_COMPARE(int(editor->mode()), mode);
        }
        const QTime before = QTime::currentTime();
        pressKey(id, QStringLiteral("1"));
        QTRY_COMPARE(editor->findChild<QLineEdit *>(QStringLiteral("alarmT"))->text(), QStringLiteral("1"));
        BoxWatcher boxes;
        pressKey(id, QStringLiteral("Return"));
        QTRY_VERIFY(!editor);
        const QString notice = boxes.firstText();
        const QTime after = QTime::currentTime();

        const QByteArray block = readHeaderBlock(path);
        QCOMPARE(headerField(block, QStringLiteral("X-Alarm-Mode")), QStringLiteral("4"));
        const std::optional<QTime> alarm = parseTimeText(headerField(block, QStringLiteral("X-Alarm-Time")));
        QVERIFY(alarm);
        const QTime earliest = QTime(before.hour(), before.minute()).addSecs(60);
        const QTime latest = QTime(after.hour(), after.minute()).addSecs(60);
        QVERIFY2(*alarm == earliest || *alarm == latest, qPrintable(alarm->toString()));
        QCOMPARE(notice, QStringLiteral("Alarm set for ") + defaultTimeText(*alarm));
        QVERIFY(contentOf(path).endsWith(kMessage.mid(kMessage.indexOf("\n\n"))));
    }

private:
    static scheduleF *findEditor()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *editor = qobject_cast<scheduleF *>(w); editor && editor->isVisible())
                return editor;
        }
        return nullptr;
    }

    QDateTime m_now = at(QTime(12, 0));
    int m_count = 0;

    QString keptMessage()
    {
        return writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(++m_count), kMessage);
    }

    // The editor as a user fills it in.
    void setAlarm(const QString &path, const QDateTime &now, int modePresses, const QString &entry)
    {
        QPointer<scheduleF> editor = new scheduleF(path);
        editor->setClock([now] { return now; });
        editor->show();
        for (int i = 0; i < modePresses; ++i)
            editor->cycleMode();
        editor->findChild<QLineEdit *>(QStringLiteral("alarmT"))->setText(entry);
        QTimer::singleShot(0, [] { // the "Alarm set for" notice
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        editor->set();
        QTRY_VERIFY(!editor);
    }

    void finishScan(reportF *report)
    {
        report->scanner()->finishReading();
        QCoreApplication::processEvents();
    }
    void scanAt(reportF *report, const QTime &time, int day = 1)
    {
        m_now = at(time, day);
        report->synchronize();
        finishScan(report);
    }

    static QList<QWidget *> notifications()
    {
        QList<QWidget *> found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && (w->windowTitle() == QLatin1String("E-Mailwick")
                                   || w->windowTitle() == QLatin1String("You've got mail!")))
                found.append(w);
        }
        return found;
    }
    // The user hides each notification, so the message stays kept.
    void closeNotifications(const QTime &time = {})
    {
        if (time.isValid())
            m_now = at(time, m_now.date().day());
        for (QWidget *w : notifications()) {
            QPointer<QWidget> window = w;
            QTest::keyClick(w, Qt::Key_H, Qt::AltModifier);
            if (window)
                window->close();
            QTRY_VERIFY(!window);
        }
    }
};

MAILWICK_TEST_MAIN(ReminderServiceTest)
#include "tst_reminderservice.moc"
