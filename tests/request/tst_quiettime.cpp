// The quiet time as the settings keep it, read at a given moment.
#include "TestEnvironment.h"
#include "records/Folders.h"
#include "request/QuietTime.h"
#include "settings/Settings.h"

#include <QDateTime>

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
        QCOMPARE(endQuietTime(), std::optional<qint64>(9000));
        QVERIFY(!readQuietTime().set);
        QCOMPARE(endQuietTime(), std::nullopt);
        QVERIFY(!quietAt(readQuietTime(), 9001));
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
        writeSetting(setting::QuietUntil, until);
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
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: old\n\n");
        const qint64 since = QDateTime::currentSecsSinceEpoch() + 1;
        QTest::qWait(1100); // file times have whole seconds on some file systems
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
