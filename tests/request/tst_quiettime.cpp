// The quiet time as the settings keep it, read at a given moment.
#include "TestEnvironment.h"
#include "records/Folders.h"
#include "request/QuietTime.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QFile>

using namespace mailwick;
using namespace mailwick::test;

class QuietTimeTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettingsAndData(); }

    // Started at 1000 for the minutes, then asked at a later moment.
    void quietUntilItsEnd_data()
    {
        QTest::addColumn<qint64>("minutes"); // -1: none given
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("ranOut");
        QTest::addRow("until resumed, a year on") << qint64(-1) << qint64(1000 + 31536000) << true << false;
        QTest::addRow("0 minutes: until resumed") << qint64(0) << qint64(5000) << true << false;
        QTest::addRow("30 minutes, one second before") << qint64(30) << qint64(2799) << true << false;
        QTest::addRow("30 minutes, at the end") << qint64(30) << qint64(2800) << false << true;
        QTest::addRow("30 minutes, a day on") << qint64(30) << qint64(90000) << false << true;
    }
    void quietUntilItsEnd()
    {
        QFETCH(qint64, minutes);
        QFETCH(qint64, now);
        startQuietTime(1000, minutes < 0 ? std::nullopt : std::optional<qint64>(minutes));
        const QuietTime quiet = readQuietTime();
        QVERIFY(quiet.set);
        QCOMPARE(quiet.since, qint64(1000));
        QTEST(quietAt(quiet, now), "quiet");
        QTEST(quietTimeRanOut(quiet, now), "ranOut");
    }

    void lengtheningKeepsTheStartAndResumeEndsIt()
    {
        startQuietTime(1000, 10);
        startQuietTime(1300, 60); // while still quiet
        QuietTime quiet = readQuietTime();
        QCOMPARE(quiet.since, qint64(1000));
        QCOMPARE(quiet.until, qint64(1300 + 3600));
        // One that ran out is a new quiet time.
        startQuietTime(9000, 5);
        QCOMPARE(readQuietTime().since, qint64(9000));
        const std::optional<QuietTime> ended = endQuietTime();
        QVERIFY(ended);
        QCOMPARE(ended->since, qint64(9000));
        QVERIFY(!readQuietTime().set);
        QVERIFY(!endQuietTime());
        QVERIFY(!quietAt(readQuietTime(), 9001));
    }

    // Whether a request is kept, for a quiet time stored as since 1000 and until (-1: none),
    // asked at now; a reminder kept is counted for the summary.
    void requestsKeptWhileQuiet_data()
    {
        QTest::addColumn<qint64>("until");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<int>("keeping");
        const int show = int(QuietKeeping::Show);
        const int keep = int(QuietKeeping::Keep);
        const int count = int(QuietKeeping::KeepAndCountReminder);
        QTest::addRow("no quiet time, a message") << qint64(-1) << qint64(5000) << false << false << show;
        QTest::addRow("no quiet time, a reminder") << qint64(-1) << qint64(5000) << false << true << show;
        QTest::addRow("until resumed, a message") << qint64(0) << qint64(5000) << false << false << keep;
        QTest::addRow("until resumed, a reminder") << qint64(0) << qint64(5000) << false << true << count;
        QTest::addRow("a second before the end, a reminder") << qint64(2800) << qint64(2799) << false << true << count;
        QTest::addRow("at the end, a reminder") << qint64(2800) << qint64(2800) << false << true << show;
        QTest::addRow("ran out, full screen, a reminder") << qint64(2800) << qint64(9000) << true << true << count;
        QTest::addRow("no quiet time, full screen, a message") << qint64(-1) << qint64(5000) << true << false << keep;
    }
    void requestsKeptWhileQuiet()
    {
        QFETCH(qint64, until);
        QFETCH(qint64, now);
        QFETCH(bool, fullScreen);
        QFETCH(bool, reminder);
        if (until >= 0) {
            QVERIFY(writeSetting(setting::QuietSince, QStringLiteral("1000")));
            QVERIFY(writeSetting(setting::QuietUntil, QString::number(until)));
        }
        const RequestKind kind = reminder ? RequestKind::Reminder : RequestKind::Message;
        QTEST(int(quietKeeping(readQuietTime(), now, fullScreen, kind)), "keeping");
    }

    // The count as stored before one more reminder came due, and after.
    void remindersAreCounted_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("counted");
        QTest::addRow("none yet") << "" << 1;
        QTest::addRow("one") << "1" << 2;
        QTest::addRow("damaged") << "lots" << 1;
        QTest::addRow("negative") << "-3" << 1;
        QTest::addRow("the largest") << "2147483647" << 2147483647;
    }
    void remindersAreCounted()
    {
        QFETCH(QString, stored);
        startQuietTime(1000, std::nullopt);
        QVERIFY(writeSetting(setting::QuietReminders, stored));
        countQuietReminder();
        QTEST(readQuietTime().reminders, "counted");
    }

    void remindersLastAsLongAsTheirQuietTime()
    {
        startQuietTime(1000, 10);
        countQuietReminder();
        startQuietTime(1300, 60); // lengthened: the same quiet time
        countQuietReminder();
        const std::optional<QuietTime> ended = endQuietTime();
        QVERIFY(ended);
        QCOMPARE(ended->reminders, 2);
        QCOMPARE(readQuietTime().reminders, 0);
        // A count left by a quiet time that ran out is not the next one's.
        startQuietTime(2000, 1);
        countQuietReminder();
        startQuietTime(9000, std::nullopt);
        QCOMPARE(readQuietTime().reminders, 0);
    }

    void summaryText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("reminders");
        QTest::addColumn<QString>("text");
        QTest::addRow("no reminder") << 3 << 0 << "3 messages arrived while quiet.";
        QTest::addRow("one of each") << 1 << 1 << "1 message arrived while quiet; 1 reminder came due.";
        QTest::addRow("reminders only") << 0 << 2 << "0 messages arrived while quiet; 2 reminders came due.";
        QTest::addRow("many") << 2 << 12 << "2 messages arrived while quiet; 12 reminders came due.";
    }
    void summaryText()
    {
        QFETCH(int, count);
        QFETCH(int, reminders);
        QTEST(quietSummaryText(count, reminders), "text");
    }

    void damagedSettingsAreNoQuietTime_data()
    {
        QTest::addColumn<QString>("until");
        QTest::addRow("letters") << "soon";
        QTest::addRow("negative") << "-5";
        QTest::addRow("error") << "error";
    }
    void damagedSettingsAreNoQuietTime()
    {
        QFETCH(QString, until);
        QVERIFY(writeSetting(setting::QuietUntil, until));
        QVERIFY(!readQuietTime().set);
        QVERIFY(!quietAt(readQuietTime(), 1000));
    }

    void requestWithoutFileKeepsItsFields_data()
    {
        QTest::addColumn<QString>("od");
        QTest::addColumn<QString>("predmet");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("kept");
        QTest::addRow("all fields")
            << "Ann <ann@example.org>" << "A subject well past forty characters, whole" << "Body"
            << QByteArray("From: Ann <ann@example.org>\nTo: bob@example.org\n"
                          "Subject: A subject well past forty characters, whole\nDate: today\n\nBody");
        QTest::addRow("a line break stays in its field")
            << "Ann\nX-Alarm-Mode: 3" << "" << ""
            << QByteArray("From: Ann X-Alarm-Mode: 3\nTo: bob@example.org\nDate: today\n\n");
    }
    void requestWithoutFileKeepsItsFields()
    {
        QFETCH(QString, od);
        QFETCH(QString, predmet);
        QFETCH(QString, text);
        RequestFields fields;
        fields.od = od;
        fields.predmet = predmet;
        fields.za = QStringLiteral("bob@example.org");
        fields.datum = QStringLiteral("today");
        fields.SadrzajPoruke = text;
        QTEST(keptRequestText(fields), "kept");
    }

    void summaryCountsWhatArrivedSinceTheStart()
    {
        // Kept an hour before the quiet time began: its modification time says so.
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: old\n\n");
        QFile old(messagesFolder() + QStringLiteral("message_1.MSG"));
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        old.close();
        const qint64 since = QDateTime::currentSecsSinceEpoch();
        writeTestFile(messagesFolder() + QStringLiteral("message_2.MSG"), "Subject: new\n\n");
        writeTestFile(messagesFolder() + QStringLiteral("message_3.msg"), "Subject: newer\n\n");
        writeTestFile(messagesFolder() + QStringLiteral("notes.txt"), "not a message");
        QCOMPARE(messagesArrivedSince(since), 2);
        QCOMPARE(quietSummaryText(2), QStringLiteral("2 messages arrived while quiet."));
        QCOMPARE(quietSummaryText(1), QStringLiteral("1 message arrived while quiet."));
    }
};

MAILWICK_TEST_CORE_MAIN(QuietTimeTest)
#include "tst_quiettime.moc"
