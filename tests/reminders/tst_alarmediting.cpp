/*
 * Exercises the alarm editing helpers: parsing typed clock text, reading and writing the X-Alarm-*
 * header fields of a message's header block, showing each alarm mode, cycling modes, filtering
 * entry characters, and turning a Set press into an outcome. Each _data table pairs with a slot
 * that fetches its rows. evaluateSet's outcome feeds withAlarmFields, whose result is read back
 * through readAlarmFields and parseTimeText. The tests thus check the whole round trip from typed
 * entry to stored header and back.
 */
#include "TestEnvironment.h"
#include "records/HeaderBlock.h"
#include "reminders/AlarmEditing.h"
#include "reminders/AlarmTime.h"

using namespace mailwick;

// Registered so SetOutcome::Kind can serve as a data column and be read with QFETCH.
Q_DECLARE_METATYPE(SetOutcome::Kind)

class AlarmEditingTest : public QObject {
    Q_OBJECT
private slots:
    void parseTimeText_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid QTime in a row means the text must be rejected.
        QTest::addColumn<QTime>("time"); // invalid: not a time
        QTest::addRow("24-hour") << "14:30" << QTime(14, 30);
        QTest::addRow("one-digit hour") << "9:15" << QTime(9, 15);
        QTest::addRow("one-digit minute") << "9:5" << QTime(9, 5);
        QTest::addRow("seconds") << "21:15:30" << QTime(21, 15, 30);
        QTest::addRow("blanks around") << " 9:05 " << QTime(9, 5);
        // PM adds twelve hours, 2:45 becoming 14:45, and trailing seconds of 00 are accepted.
        QTest::addRow("PM") << "2:45:00 PM" << QTime(14, 45);
        QTest::addRow("noon pm") << "12:30 pm" << QTime(12, 30);
        // 12 AM maps to hour 0, while 12 PM (above) stays 12.
        QTest::addRow("midnight AM") << "12:00 AM" << QTime(0, 0);
        // An hour of 13 is already 24-hour, so pairing it with PM is rejected.
        QTest::addRow("hour 13 with PM") << "13:00 PM" << QTime();
        QTest::addRow("hour 25") << "25:00" << QTime();
        QTest::addRow("hour 24") << "24:00" << QTime();
        QTest::addRow("minute 60") << "9:60" << QTime();
        // A colon is required; bare digits do not parse.
        QTest::addRow("digits only") << "915" << QTime();
        QTest::addRow("colon only") << ":" << QTime();
        // "--" is the text used when there is no alarm, and it must not parse as a time.
        QTest::addRow("no alarm mark") << "--" << QTime();
        QTest::addRow("empty") << "" << QTime();
    }
    void parseTimeText()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        const std::optional<QTime> parsed = mailwick::parseTimeText(text);
        // has_value must agree with the expected validity; the value is compared only when a time
        // is expected.
        QCOMPARE(parsed.has_value(), time.isValid());
        if (time.isValid())
            QCOMPARE(*parsed, time);
    }

    // Whatever the system's format, what the editor writes reads back as the same time.
    void writtenTimesReadBack()
    {
        for (const QTime time : {QTime(0, 0), QTime(2, 30), QTime(12, 0), QTime(21, 15), QTime(23, 59)}) {
            QCOMPARE(mailwick::parseTimeText(defaultTimeText(time)), time);
            // The short form drops the seconds and, on a 12-hour clock, the day half, which
            // the mode text beside the entry shows.
            const std::optional<QTime> shortTime = mailwick::parseTimeText(shortTimeText(time));
            QVERIFY(shortTime);
            // Comparing hour % 12 accepts either day half: for 21:15 the short text may read back
            // as 9:15, and 9 % 12 == 21 % 12; 0:00 and 12:00 both give 0.
            QCOMPARE(shortTime->hour() % 12, time.hour() % 12);
            QCOMPARE(shortTime->minute(), time.minute());
        }
        // minuteKey zero-pads and drops seconds, so 9:05:59 becomes "09:05".
        QCOMPARE(minuteKey(QTime(9, 5, 59)), QStringLiteral("09:05"));
    }

    void readAlarmFields_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("interval");
        // With no alarm fields, the defaults are mode 0, time "12:00" and interval "15".
        QTest::addRow("no alarm fields") << QByteArray("From: a@b.c\r\nSubject: Hi\r\n") << 0 << "12:00" << "15";
        QTest::addRow("no header block") << QByteArray() << 0 << "12:00" << "15";
        QTest::addRow("repeat") << QByteArray("X-Alarm-Interval: 20\nX-Alarm-Time: 14:30:00\nX-Alarm-Mode: 3\n")
                                << 3 << "14:30:00" << "20";
        // Field names match in any case, and the time text is kept exactly as written.
        QTest::addRow("name in other case") << QByteArray("x-alarm-mode: 2\nx-alarm-time: 9:15 PM\n")
                                            << 2 << "9:15 PM" << "15";
        // An out-of-range mode falls to 0, but the time field is still read.
        QTest::addRow("mode 7 is off") << QByteArray("X-Alarm-Mode: 7\nX-Alarm-Time: 10:00\n") << 0 << "10:00" << "15";
        QTest::addRow("mode not digits") << QByteArray("X-Alarm-Mode: -1\n") << 0 << "12:00" << "15";
        // A number too large to hold is treated like a bad mode, giving 0.
        QTest::addRow("mode too long a number") << QByteArray("X-Alarm-Mode: 99999999999999999999\n") << 0 << "12:00" << "15";
        // A time field that does not parse falls back to "12:00", while the mode is kept.
        QTest::addRow("time not a time") << QByteArray("X-Alarm-Mode: 1\nX-Alarm-Time: soon\n") << 1 << "12:00" << "15";
        // An empty interval falls back to "15".
        QTest::addRow("empty interval") << QByteArray("X-Alarm-Mode: 4\nX-Alarm-Interval: \n") << 4 << "12:00" << "15";
    }
    void readAlarmFields()
    {
        QFETCH(QByteArray, block);
        const AlarmFields fields = mailwick::readAlarmFields(block);
        QTEST(int(fields.mode), "mode");
        QTEST(fields.time, "time");
        QTEST(fields.interval, "interval");
    }

    void modeDisplay_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<QString>("amPm");
        QTest::addColumn<QString>("entry");
        // Modes 0 and 5 display as mode 1. Modes 1 and 2 show the time entry with AM or PM; modes
        // 3 and 4 show the interval entry with "minutes".
        QTest::addRow("0 shows as 1") << 0 << 1 << "announce at" << "AM" << "12:00";
        QTest::addRow("1") << 1 << 1 << "announce at" << "AM" << "12:00";
        QTest::addRow("2") << 2 << 2 << "announce at" << "PM" << "12:00";
        QTest::addRow("3") << 3 << 3 << "announce each" << "minutes" << "15";
        QTest::addRow("4") << 4 << 4 << "announce in" << "minutes" << "15";
        QTest::addRow("5 shows as 1") << 5 << 1 << "announce at" << "AM" << "12:00";
    }
    void modeDisplay()
    {
        QFETCH(int, mode);
        const ModeDisplay d = mailwick::modeDisplay(qint16(mode), QStringLiteral("12:00"), QStringLiteral("15"));
        QTEST(int(d.mode), "shown");
        QTEST(d.modeText, "modeText");
        QTEST(d.amPmText, "amPm");
        QTEST(d.entryText, "entry");
    }

    void modesCycle()
    {
        qint16 mode = AlarmMorning;
        QList<int> seen;
        for (int i = 0; i < 4; ++i)
            seen << (mode = nextMode(mode));
        // Starting from morning, four steps pass 2, 3, 4 and return to 1.
        QCOMPARE(seen, (QList<int>{2, 3, 4, 1}));
        // From no alarm, the cycle enters at mode 1.
        QCOMPARE(int(nextMode(AlarmNone)), 1);
    }

    void entryCharacters()
    {
        // Only digits 0 to 9 and the colon may be typed.
        for (const QChar c : QStringLiteral("0123456789:"))
            QVERIFY(isEntryCharacter(c));
        for (const QChar c : QStringLiteral("aZ .-+/;\t\x663")) // \x663: an Arabic-Indic three
            QVERIFY2(!isEntryCharacter(c), qPrintable(QString(c)));
    }

    void evaluateSet_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<SetOutcome::Kind>("kind");
        QTest::addColumn<QTime>("alarm");
        QTest::addColumn<QString>("interval");
        const auto ok = SetOutcome::Accepted;
        // Repeat: 10:45 plus 15 minutes gives 11:00, and the interval text is stored.
        QTest::addRow("repeat 15 at 10:45") << 3 << "15" << QTime(10, 45) << ok << QTime(11, 0) << "15";
        // 23:50 plus 5 gives 23:55, and the interval is zero-padded to "05".
        QTest::addRow("once 5 at 23:50") << 4 << "5" << QTime(23, 50) << ok << QTime(23, 55) << "05";
        // 23:50 plus 10 would reach midnight, so the delay is refused rather than wrapped.
        QTest::addRow("once 10 at 23:50") << 4 << "10" << QTime(23, 50) << SetOutcome::InvalidDelay << QTime() << "";
        // Delays over 60 are allowed: 10:00 plus 61 gives 11:01, with "61" kept.
        QTest::addRow("once 61 at 10:00") << 4 << "61" << QTime(10, 0) << ok << QTime(11, 1) << "61";
        // 10:30:45 plus 59 minutes is 11:29:45; the seconds are dropped, giving 11:29.
        QTest::addRow("minute carry, seconds dropped") << 4 << "59" << QTime(10, 30, 45) << ok << QTime(11, 29) << "59";
        // A delay of 0 keeps the current minute, dropping the seconds, so 23:59:30 gives 23:59.
        QTest::addRow("0 at 23:59") << 3 << "0" << QTime(23, 59, 30) << ok << QTime(23, 59) << "00";
        // One minute past 23:59 crosses midnight and is refused.
        QTest::addRow("1 at 23:59") << 4 << "1" << QTime(23, 59) << SetOutcome::InvalidDelay << QTime() << "";
        // Leading zeros are read as the number 5, which is written back as "05".
        QTest::addRow("leading zeros") << 4 << "0005" << QTime(8, 0) << ok << QTime(8, 5) << "05";
        // A colon in a delay gets its own outcome and message, distinct from InvalidDelay.
        QTest::addRow("delay with colon") << 3 << "0:15" << QTime(10, 0) << SetOutcome::ColonInDelay << QTime() << "";
        QTest::addRow("empty delay") << 4 << "" << QTime(10, 0) << SetOutcome::InvalidDelay << QTime() << "";
        QTest::addRow("delay too big a number") << 4 << "99999999999999999999" << QTime(0, 0)
                                                << SetOutcome::InvalidDelay << QTime() << "";
        // Time modes store no interval. PM turns 9:15 into 21:15.
        QTest::addRow("PM 9:15") << 2 << "9:15" << QTime(8, 0) << ok << QTime(21, 15) << "";
        // In AM mode, an hour above 12 loses twelve hours, so 14:30 becomes 2:30.
        QTest::addRow("AM 14:30") << 1 << "14:30" << QTime(8, 0) << ok << QTime(2, 30) << "";
        QTest::addRow("PM 14:30") << 2 << "14:30" << QTime(8, 0) << ok << QTime(14, 30) << "";
        // 12:30 is left as it is in AM mode.
        QTest::addRow("AM 12:30 stays") << 1 << "12:30" << QTime(8, 0) << ok << QTime(12, 30) << "";
        // PM adds twelve to hour 0, so 0:30 becomes 12:30.
        QTest::addRow("PM 0:30") << 2 << "0:30" << QTime(8, 0) << ok << QTime(12, 30) << "";
        QTest::addRow("PM keeps seconds") << 2 << "9:15:30" << QTime(8, 0) << ok << QTime(21, 15, 30) << "";
        QTest::addRow("AM 25:00") << 1 << "25:00" << QTime(8, 0) << SetOutcome::InvalidTime << QTime() << "";
        QTest::addRow("AM empty") << 1 << "" << QTime(8, 0) << SetOutcome::InvalidTime << QTime() << "";
        QTest::addRow("AM digits only") << 1 << "915" << QTime(8, 0) << SetOutcome::InvalidTime << QTime() << "";
    }
    void evaluateSet()
    {
        QFETCH(int, mode);
        QFETCH(QString, entry);
        QFETCH(QTime, now);
        QFETCH(SetOutcome::Kind, kind);
        QFETCH(QTime, alarm);
        const SetOutcome outcome = mailwick::evaluateSet(qint16(mode), entry, now);
        QCOMPARE(outcome.kind, kind);
        // Rejected rows only check that their kind has a non-empty message, then stop.
        if (kind != SetOutcome::Accepted) {
            QVERIFY(!setMessage(kind).isEmpty());
            return;
        }
        QCOMPARE(outcome.alarmTime, alarm);
        QTEST(outcome.intervalText, "interval");
        // Time modes (1 and 2) rewrite the entry as the short text of the resolved alarm.
        if (mode <= 2)
            QCOMPARE(outcome.entryText, shortTimeText(alarm));
    }

    void messages()
    {
        QCOMPARE(setMessage(SetOutcome::ColonInDelay),
                 QStringLiteral("You have specified a delay N minutes mode, but a ':' appears in your delay value."));
        QCOMPARE(setMessage(SetOutcome::InvalidDelay), QStringLiteral("Invalid time!"));
        QCOMPARE(setMessage(SetOutcome::InvalidTime), QStringLiteral("The time you entered is not valid."));
        QCOMPARE(alarmSetNotice(QTime(23, 55)), QStringLiteral("Alarm set for ") + defaultTimeText(QTime(23, 55)));
    }

    // Set twice: each alarm field once, at the top, interval first; the other lines kept.
    void alarmFieldsWritten()
    {
        // The original already holds an X-Alarm-Mode line, which must be replaced, not kept.
        const QByteArray original = "From: a@b.c\r\nX-Alarm-Mode: 1\r\nSubject: Hi\r\n";
        const SetOutcome repeat = mailwick::evaluateSet(AlarmRepeat, QStringLiteral("5"), QTime(10, 0));
        QByteArray block = withAlarmFields(original, AlarmRepeat, repeat);
        // Writing a second time must not duplicate any field.
        block = withAlarmFields(block, AlarmRepeat, repeat);
        // The expected block has the interval, time and mode fields first in that order, then the
        // remaining lines in their original order, each still ending in CRLF.
        QCOMPARE(block, "X-Alarm-Interval: 05\r\nX-Alarm-Time: " + defaultTimeText(QTime(10, 5)).toUtf8()
                            + "\r\nX-Alarm-Mode: 3\r\nFrom: a@b.c\r\nSubject: Hi\r\n");

        // Other modes write no interval.
        const SetOutcome pm = mailwick::evaluateSet(AlarmAfternoon, QStringLiteral("9:15"), QTime(10, 0));
        // Line endings follow the block, here LF, and the afternoon mode writes no interval line.
        const QByteArray once = withAlarmFields("From: a@b.c\n", AlarmAfternoon, pm);
        QCOMPARE(once, "X-Alarm-Time: " + defaultTimeText(QTime(21, 15)).toUtf8()
                           + "\nX-Alarm-Mode: 2\nFrom: a@b.c\n");
        // The written block reads back as mode 2 and a time that parses to 21:15.
        QCOMPARE(mailwick::readAlarmFields(once).mode, qint16(2));
        QCOMPARE(mailwick::parseTimeText(mailwick::readAlarmFields(once).time), QTime(21, 15));
    }
};

MAILWICK_TEST_CORE_MAIN(AlarmEditingTest)
#include "tst_alarmediting.moc"
