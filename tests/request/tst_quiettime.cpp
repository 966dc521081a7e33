// The quiet time as the settings keep it, read at a given moment.
#include "TestEnvironment.h"
#include "records/Folders.h"
#include "request/QuietTime.h"
#include "settings/Settings.h"

#include <QDateTime>

using namespace mailwick;
using namespace mailwick::test;

// QtTest runs these private slots in declaration order, and each _data slot supplies rows that its
// namesake fetches one at a time.
class QuietTimeTest : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test function and before each of its data rows, so quiet-time state
    // left by one row never reaches the next.
    void init() { clearSettingsAndData(); }

    // Started at 1000 for the minutes, then asked at a later moment.
    void quietUntilItsEnd_data()
    {
        // A negative value is passed on as std::nullopt, while 0 is passed as a real length; the
        // rows expect both to last until resumed.
        QTest::addColumn<qint64>("minutes"); // -1: none given
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("ranOut");
        // 31536000 seconds after the start, a quiet time given no length is still running and has
        // not run out.
        QTest::addRow("until resumed, a year on") << qint64(-1) << qint64(1000 + 31536000) << true << false;
        QTest::addRow("0 minutes: until resumed") << qint64(0) << qint64(5000) << true << false;
        // Thirty minutes from 1000 ends at 1000 + 30 * 60 = 2800, so 2799 is the last quiet
        // second.
        QTest::addRow("30 minutes, one second before") << qint64(30) << qint64(2799) << true << false;
        // The end is exclusive: at exactly 2800, quietAt turns false and quietTimeRanOut turns
        // true together.
        QTest::addRow("30 minutes, at the end") << qint64(30) << qint64(2800) << false << true;
        QTest::addRow("30 minutes, a day on") << qint64(30) << qint64(90000) << false << true;
    }
    void quietUntilItsEnd()
    {
        QFETCH(qint64, minutes);
        QFETCH(qint64, now);
        // The quiet time is read back through readQuietTime, and since must come back as the start
        // moment whatever the length.
        QVERIFY(startQuietTime(1000, minutes < 0 ? std::nullopt : std::optional<qint64>(minutes)));
        const QuietTime quiet = readQuietTime();
        QVERIFY(quiet.set);
        QCOMPARE(quiet.since, qint64(1000));
        QTEST(quietAt(quiet, now), "quiet");
        QTEST(quietTimeRanOut(quiet, now), "ranOut");
    }

    void lengtheningKeepsTheStartAndResumeEndsIt()
    {
        // 10 minutes from 1000 ends at 1600, so at 1300 the first quiet time still runs and the
        // next call lengthens it.
        QVERIFY(startQuietTime(1000, 10));
        QVERIFY(startQuietTime(1300, 60)); // while still quiet
        QuietTime quiet = readQuietTime();
        QCOMPARE(quiet.since, qint64(1000));
        // The new end is counted from the second call's moment, 1300 + 60 * 60 = 4900, while since
        // stays at the first start.
        QCOMPARE(quiet.until, qint64(1300 + 3600));
        // One that ran out is a new quiet time.
        QVERIFY(startQuietTime(9000, 5));
        QCOMPARE(readQuietTime().since, qint64(9000));
        // endQuietTime reports whether its write worked and, when a quiet time was running, the
        // one it ended.
        const QuietEnd end = endQuietTime();
        QVERIFY(end.written);
        QVERIFY(end.ended);
        QCOMPARE(end.ended->since, qint64(9000));
        QVERIFY(!readQuietTime().set);
        // Ending with nothing running still reports a successful write, but no ended quiet time.
        const QuietEnd again = endQuietTime();
        QVERIFY(again.written);
        QVERIFY(!again.ended);
        QVERIFY(!quietAt(readQuietTime(), 9001));
    }

    // Whether a request is kept, for a quiet time stored as since 1000 and until (-1: none),
    // asked at now; a reminder kept is counted for the summary.
    void requestsKeptWhileQuiet_data()
    {
        // Until is written only when not negative; a stored 0 is a quiet time that lasts until
        // resumed.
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
        // With until at 2800, 2799 is still inside and keeps the reminder, while 2800 is past the
        // end and shows it.
        QTest::addRow("a second before the end, a reminder") << qint64(2800) << qint64(2799) << false << true << count;
        QTest::addRow("at the end, a reminder") << qint64(2800) << qint64(2800) << false << true << show;
        // Full screen keeps the request even though the stored quiet time ran out long before, and
        // a reminder kept this way is still counted.
        QTest::addRow("ran out, full screen, a reminder") << qint64(2800) << qint64(9000) << true << true << count;
        // With nothing stored, full screen alone is enough to keep a message.
        QTest::addRow("no quiet time, full screen, a message") << qint64(-1) << qint64(5000) << true << false << keep;
    }
    void requestsKeptWhileQuiet()
    {
        QFETCH(qint64, until);
        QFETCH(qint64, now);
        QFETCH(bool, fullScreen);
        QFETCH(bool, reminder);
        // Nothing is written for -1, so the row meets the empty settings that init left.
        if (until >= 0) {
            QVERIFY(writeSetting(setting::QuietSince, QStringLiteral("1000")));
            QVERIFY(writeSetting(setting::QuietUntil, QString::number(until)));
        }
        const RequestKind kind = reminder ? RequestKind::Reminder : RequestKind::Message;
        // quietKeeping gets the stored state, the moment, the full-screen flag and the kind, and
        // its enum result is compared as an int.
        QTEST(int(quietKeeping(readQuietTime(), now, fullScreen, kind)), "keeping");
    }

    // Each firing counted once, by its message file and the minute it came due, whichever
    // processes fire it; an hour later its mark is gone.
    void reminderFiringsAreCountedOnce_data()
    {
        // A flat list read two at a time: the index picks the file, and the minute is added to a
        // fixed due base. An odd trailing value is skipped by the loop.
        QTest::addColumn<QList<int>>("firings"); // the message (0 or 1) of each, then its minute
        QTest::addColumn<int>("counted");
        QTest::addRow("one firing") << QList<int>{0, 0} << 1;
        QTest::addRow("seen by two processes") << QList<int>{0, 0, 0, 0} << 1;
        // Five firings, three of message 0 and two of message 1, all at minute 0, leave two marks.
        QTest::addRow("by three, two messages") << QList<int>{0, 0, 1, 0, 0, 0, 1, 0, 1, 0} << 2;
        // Minute 15 gives a due 900 seconds later, which is a new mark, so the two firings at 15
        // count once more.
        QTest::addRow("a repeat 15 minutes on") << QList<int>{0, 0, 0, 15, 0, 15} << 2;
        // 1440 minutes later the due differs by a day, so the same message at the same minute is a
        // second firing.
        QTest::addRow("the next day, same minute") << QList<int>{0, 0, 0, 1440} << 2;
    }
    void reminderFiringsAreCountedOnce()
    {
        QFETCH(QList<int>, firings);
        const QString first = writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: a\n\n");
        const QString second = writeTestFile(messagesFolder() + QStringLiteral("message_2.MSG"), "Subject: b\n\n");
        // A bare QuietTime marked as set is enough for counting; this test writes nothing to the
        // settings.
        QuietTime quiet;
        quiet.set = true;
        for (qsizetype i = 0; i + 1 < firings.size(); i += 2) {
            // Minutes become seconds past 600000; for example, minute 15 gives a due of 600900.
            const qint64 due = 600000 + 60 * firings[i + 1];
            countReminderFiring(quiet, reminderFiringMark(firings[i] ? second : first, due), due);
        }
        QTEST(quiet.reminders, "counted");
        // An hour on, the old marks are dropped as a new one is counted.
        countReminderFiring(quiet, reminderFiringMark(first, 600000 + 60 * 2000), 600000 + 60 * 2000);
        QCOMPARE(quiet.reminderMarks.size(), 1);
    }

    // One step under the settings write turn decides, keeps and counts: for a stored state,
    // a request, the full-screen check and whether the keeping works.
    void keepIfQuietCountsWhatItKeeps_data()
    {
        // since is stored as 1000 and until as this text; an empty string stores nothing, not even
        // the count.
        QTest::addColumn<QString>("until");    // stored QuietUntil, since 1000; empty: none
        QTest::addColumn<int>("messages");     // stored count
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<bool>("keeps");       // the keeping succeeds
        QTest::addColumn<bool>("asked");       // the keeping was tried
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("messagesAfter");
        QTest::addColumn<int>("remindersAfter");
        QTest::addColumn<QString>("untilAfter");
        QTest::addColumn<int>("ranOutMessages"); // -1: no quiet time ended here
        // A message during an unbounded quiet time asks the keeper once and raises the stored
        // count from 2 to 3.
        QTest::addRow("until resumed: kept, counted") << "0" << 2 << false << false << true << true << true << 3 << 0 << "0" << -1;
        // A reminder is kept without asking the keeper and is counted in reminders, leaving
        // messages at 2.
        QTest::addRow("until resumed: a reminder") << "0" << 2 << false << true << true << false << true << 2 << 1 << "0" << -1;
        // When the keeper fails, the message is shown and the count stays at 2.
        QTest::addRow("until resumed, not keepable: shown, uncounted") << "0" << 2 << false << false << false << true << false << 2 << 0 << "0" << -1;
        // With nothing stored and no full screen, the keeper is not asked and QuietUntil still
        // reads back as "error".
        QTest::addRow("no quiet time: shown") << "" << 0 << false << false << true << false << false << 0 << 0 << "error" << -1;
        // Full screen with no quiet time stores one ending at now, 5000, and counts the kept
        // message as 1.
        QTest::addRow("full screen: a moment of quiet") << "" << 0 << true << false << true << true << true << 1 << 0 << "5000" << -1;
        // 1060 is before the request's 5000, so the stored quiet time is cleared and handed back
        // in ranOut with its 4 messages.
        QTest::addRow("ran out: shown, ended here") << "1060" << 4 << false << false << true << false << false << 0 << 0 << "error" << 4;
        // Under full screen, the quiet time that ran out is not ended; it takes the message, from
        // 4 to 5, and keeps until at 1060.
        QTest::addRow("ran out, full screen: counted into it") << "1060" << 4 << true << false << true << true << true << 5 << 0 << "1060" << -1;
    }
    void keepIfQuietCountsWhatItKeeps()
    {
        QFETCH(QString, until);
        QFETCH(int, messages);
        QFETCH(bool, fullScreen);
        QFETCH(bool, reminder);
        QFETCH(bool, keeps);
        if (!until.isEmpty()) {
            QVERIFY(writeSetting(setting::QuietSince, QStringLiteral("1000")));
            QVERIFY(writeSetting(setting::QuietUntil, until));
            QVERIFY(writeSetting(setting::QuietMessages, QString::number(messages)));
        }
        const QString path = writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: a\n\n");
        int keepings = 0;
        // The request carries the moment 5000, the kind, the file and 4980. The first lambda
        // answers the full-screen check, and the second counts its calls and decides whether
        // keeping works.
        const QuietOutcome outcome = keepIfQuiet(
            {5000, reminder ? RequestKind::Reminder : RequestKind::Message, path, 4980},
            [&] { return fullScreen; }, [&] { ++keepings; return keeps; });
        QTEST(outcome.kept, "kept");
        // keepings == 1 shows that the keeper was asked exactly once.
        QTEST(keepings == 1, "asked");
        QTEST(readQuietTime().messages, "messagesAfter");
        QTEST(readQuietTime().reminders, "remindersAfter");
        // Reading QuietUntil back shows whether the stored quiet time was kept, replaced or
        // cleared.
        QTEST(readSetting(setting::QuietUntil), "untilAfter");
        QFETCH(int, ranOutMessages);
        // -1 stands for an outcome with no ended quiet time.
        QCOMPARE(outcome.ranOut ? outcome.ranOut->messages : -1, ranOutMessages);
    }

    // A quiet time lengthened is the same one: what it counted stays; one that ran out is not
    // the next one's.
    void countsLastAsLongAsTheirQuietTime()
    {
        const QString path = writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: a\n\n");
        const auto keep = [] { return true; };
        QVERIFY(startQuietTime(1000, 10));
        // 10 minutes from 1000 run to 1600, so the requests at 1100 are kept; the full-screen
        // check is passed empty and the keeper always succeeds.
        QVERIFY(keepIfQuiet({1100, RequestKind::Reminder, path, 1080}, {}, keep).kept);
        // A message with no file and a zero fourth value is still kept and counted as a message.
        QVERIFY(keepIfQuiet({1100, RequestKind::Message, {}, 0}, {}, keep).kept);
        QVERIFY(startQuietTime(1300, 60)); // lengthened: the same quiet time
        // This reminder, due at 1380, is a different firing from the one due at 1080, so reminders
        // reach 2.
        QVERIFY(keepIfQuiet({1400, RequestKind::Reminder, path, 1380}, {}, keep).kept);
        const QuietEnd end = endQuietTime();
        QVERIFY(end.written && end.ended);
        QCOMPARE(end.ended->reminders, 2);
        QCOMPARE(end.ended->messages, 1);
        // After ending, the stored counts are back at 0 once handed over in end.ended.
        QCOMPARE(readQuietTime().reminders, 0);
        QCOMPARE(readQuietTime().messages, 0);
        // The same firing seen again by a new quiet time right after is not counted twice.
        QVERIFY(startQuietTime(1410, std::nullopt));
        // Same path and same 1380 as the firing kept at 1400: its mark survived endQuietTime and
        // is well within the hour, so reminders stay at 0.
        QVERIFY(keepIfQuiet({1420, RequestKind::Reminder, path, 1380}, {}, keep).kept);
        QCOMPARE(readQuietTime().reminders, 0);
        // A count left by a quiet time that ran out is not the next one's.
        QVERIFY(startQuietTime(2000, 1));
        QVERIFY(keepIfQuiet({2010, RequestKind::Message, {}, 0}, {}, keep).kept);
        // At 9000 the earlier end is long past, so this starts a new quiet time and the message
        // counted at 2010 is not carried over.
        QVERIFY(startQuietTime(9000, std::nullopt));
        QCOMPARE(readQuietTime().messages, 0);
        QCOMPARE(readQuietTime().since, qint64(9000));
    }

    void summaryText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("reminders");
        QTest::addColumn<QString>("text");
        // Only a positive reminder count adds the second clause; messages always appear, even as
        // 0.
        QTest::addRow("no reminder") << 3 << 0 << "3 messages arrived while quiet.";
        // A count of 1 takes the singular for each noun.
        QTest::addRow("one of each") << 1 << 1 << "1 message arrived while quiet; 1 reminder came due.";
        QTest::addRow("reminders only") << 0 << 2 << "0 messages arrived while quiet; 2 reminders came due.";
        QTest::addRow("one message") << 1 << 0 << "1 message arrived while quiet.";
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
        // Only QuietUntil is written, and each text here reads as no quiet time at all, so nothing
        // is quiet at 1000 either.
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
        // Each field becomes a header line in From, To, Subject, Date order, then a blank line and
        // the body; the long subject stays whole.
        QTest::addRow("all fields")
            << "Ann <ann@example.org>" << "A subject well past forty characters, whole" << "Body"
            << QByteArray("From: Ann <ann@example.org>\nTo: bob@example.org\n"
                          "Subject: A subject well past forty characters, whole\nDate: today\n\nBody");
        // The newline inside the sender becomes a space, so its second part stays on the From line
        // instead of forming its own header; the empty subject leaves out the Subject line.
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
        fields.sender = od;
        fields.subject = predmet;
        fields.recipients = QStringLiteral("bob@example.org");
        fields.date = QStringLiteral("today");
        fields.messageText = text;
        // keptRequestText builds the kept text from these fields alone, with no message file
        // behind them.
        QTEST(keptRequestText(fields), "kept");
    }
};

MAILWICK_TEST_CORE_MAIN(QuietTimeTest)
#include "tst_quiettime.moc"
