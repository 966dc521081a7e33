#include "TestEnvironment.h"
#include "reminders/AlarmFiring.h"
#include "reminders/AlarmTime.h"

using namespace mailwick;

namespace {

// A clock the test sets, and notifications that stay open until the test closes them.
struct Fixture {
    QTime now;
    QList<ListedAlarm> notified;
    QList<std::function<void()>> open;
    QHash<QString, RowAlarm> rows;
    AlarmFiring firing{[this] { return QDateTime(QDate(2026, 3, 1), now); },
                       [this](const ListedAlarm &row, std::function<void()> closed) {
                           notified.append(row);
                           open.append(std::move(closed));
                       }};

    ListedAlarm row(const QString &key) const
    {
        const RowAlarm r = rows.value(key);
        return {key, r.tag, r.alarm, interval, QStringLiteral("Ann"), QStringLiteral("Lunch"),
                QStringLiteral("Bob"), QStringLiteral("12:01:00")};
    }
    void scanAt(const QTime &time)
    {
        now = time;
        for (const QString &key : rows.keys())
            firing.check(row(key), [this](const QString &k, const RowAlarm &a) {
                if (rows.contains(k))
                    rows[k] = a;
            });
    }
    void closeAllAt(const QTime &time)
    {
        now = time;
        const auto closing = std::exchange(open, {});
        for (const auto &closed : closing)
            closed();
    }
    int interval = 0;
};

} // namespace

class AlarmFiringTest : public QObject {
    Q_OBJECT
private slots:
    void due_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("due");
        QTest::addRow("first second of the minute") << 1 << "14:30:00" << QTime(14, 30, 0) << true;
        QTest::addRow("last second of the minute") << 4 << "14:30:00" << QTime(14, 30, 59) << true;
        QTest::addRow("minute after") << 2 << "14:30:00" << QTime(14, 31, 0) << false;
        QTest::addRow("minute before") << 2 << "14:30:00" << QTime(14, 29, 59) << false;
        QTest::addRow("alarm seconds ignored") << 3 << "14:30:45" << QTime(14, 30, 1) << true;
        QTest::addRow("twelve-hour text") << 2 << "2:30:00 PM" << QTime(14, 30, 10) << true;
        QTest::addRow("just after midnight") << 3 << "0:45" << QTime(0, 45, 30) << true;
        QTest::addRow("mode 0 never") << 0 << "14:30:00" << QTime(14, 30, 10) << false;
        QTest::addRow("mode 7 never") << 7 << "14:30:00" << QTime(14, 30, 10) << false;
        QTest::addRow("no alarm text") << 1 << "--" << QTime(14, 30, 10) << false;
        QTest::addRow("empty alarm text") << 4 << "" << QTime(0, 0) << false;
    }
    void due()
    {
        QFETCH(int, tag);
        QFETCH(QString, alarm);
        QFETCH(QTime, now);
        QTEST(alarmDue(qint16(tag), alarm, now), "due");
    }

    void afterFiring_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QTime>("closedAt");
        QTest::addColumn<int>("newTag");
        QTest::addColumn<QString>("newAlarm");
        const QString alarm = QStringLiteral("10:50:00");
        QTest::addRow("repeat 15 at 10:50") << 3 << 15 << QTime(10, 50, 20) << 3 << defaultTimeText(QTime(11, 5));
        QTest::addRow("repeat 75 at 23:30") << 3 << 75 << QTime(23, 30) << 3 << defaultTimeText(QTime(0, 45));
        QTest::addRow("repeat 0") << 3 << 0 << QTime(10, 52, 40) << 3 << defaultTimeText(QTime(10, 52));
        QTest::addRow("repeat longer than a day") << 3 << 1500 << QTime(23, 30) << 3 << defaultTimeText(QTime(0, 30));
        QTest::addRow("repeat backwards") << 3 << -15 << QTime(0, 5) << 3 << defaultTimeText(QTime(23, 50));
        QTest::addRow("morning disarms") << 1 << 15 << QTime(10, 50) << 0 << alarm;
        QTest::addRow("afternoon disarms") << 2 << 0 << QTime(10, 50) << 0 << alarm;
        QTest::addRow("once disarms") << 4 << 15 << QTime(10, 50) << 0 << alarm;
    }
    void afterFiring()
    {
        QFETCH(int, tag);
        QFETCH(int, interval);
        QFETCH(QTime, closedAt);
        const RowAlarm next = mailwick::afterFiring({qint16(tag), QStringLiteral("10:50:00")}, interval, closedAt);
        QTEST(int(next.tag), "newTag");
        QTEST(next.alarm, "newAlarm");
    }

    // 14:30 fires at the first scan of its minute, once, with the row's fields; the row is
    // disarmed when the notification closes and never fires again.
    void onceFiresOnceInItsMinute()
    {
        Fixture f;
        const QString key = QStringLiteral("/m/message_1.MSG");
        f.rows[key] = {4, QStringLiteral("14:30:00")};
        f.scanAt(QTime(14, 29, 50));
        QCOMPARE(f.notified.size(), 0);
        f.scanAt(QTime(14, 30, 40));
        QCOMPARE(f.notified.size(), 1);
        const ListedAlarm &n = f.notified[0];
        QCOMPARE(n.key, key);
        QCOMPARE(n.sender + n.subject + n.recipients + n.sent, QStringLiteral("AnnLunchBob12:01:00"));
        // A scan in the same minute while the notification is open: no second window.
        f.scanAt(QTime(14, 30, 55));
        QCOMPARE(f.notified.size(), 1);
        QVERIFY(f.firing.isFiring(key));
        f.closeAllAt(QTime(14, 30, 58));
        QCOMPARE(f.rows[key], (RowAlarm{0, QStringLiteral("14:30:00")}));
        QVERIFY(!f.firing.isFiring(key));
        f.scanAt(QTime(14, 30, 59));
        f.scanAt(QTime(14, 30, 0).addSecs(24 * 3600 - 1)); // next day's 14:29:59
        QCOMPARE(f.notified.size(), 1);
    }

    // Every 15 minutes: moved on from the time the notification closed, past midnight too.
    void repeatMovesOn()
    {
        Fixture f;
        f.interval = 75;
        const QString key = QStringLiteral("/m/message_2.MSG");
        f.rows[key] = {3, QStringLiteral("23:30:00")};
        f.scanAt(QTime(23, 30, 5));
        f.closeAllAt(QTime(23, 30, 30));
        QCOMPARE(f.rows[key], (RowAlarm{3, defaultTimeText(QTime(0, 45))}));
        f.scanAt(QTime(23, 30, 59));
        QCOMPARE(f.notified.size(), 1);
        f.scanAt(QTime(0, 45, 1));
        QCOMPARE(f.notified.size(), 2);
        // Closed two minutes later: the next time counts from then.
        f.closeAllAt(QTime(0, 47, 10));
        QCOMPARE(f.rows[key], (RowAlarm{3, defaultTimeText(QTime(2, 2))}));
    }

    // Two rows due in the same minute both fire at once; one left open does not hold up the
    // other.
    void dueRowsFireTogether()
    {
        Fixture f;
        f.rows[QStringLiteral("/m/a.MSG")] = {1, QStringLiteral("9:00")};
        f.rows[QStringLiteral("/m/b.MSG")] = {2, QStringLiteral("9:00 AM")};
        f.rows[QStringLiteral("/m/c.MSG")] = {0, QStringLiteral("9:00")};
        f.scanAt(QTime(9, 0, 30));
        QCOMPARE(f.notified.size(), 2);
    }

    // Two checkers, as two processes that scan the same messages: the first to see the
    // reminder due opens its notification, the other opens none and moves its row on as if it
    // had. Rows of other messages are not held up.
    void oneCheckerFiresAReminder()
    {
        Fixture report, service;
        const QString key = QStringLiteral("/m/shared.MSG");
        for (Fixture *f : {&report, &service}) {
            f->rows[key] = {4, QStringLiteral("7:15")};
            f->scanAt(QTime(7, 15, 20));
        }
        QCOMPARE(report.notified.size(), 1);
        QCOMPARE(service.notified.size(), 0);
        QCOMPARE(service.rows[key], (RowAlarm{0, QStringLiteral("7:15")}));
        // The one that fired, closed and scanning again in the minute: still one.
        report.closeAllAt(QTime(7, 15, 30));
        report.rows[key] = {4, QStringLiteral("7:15")};
        report.scanAt(QTime(7, 15, 40));
        QCOMPARE(report.notified.size(), 1);

        service.rows[QStringLiteral("/m/other.MSG")] = {1, QStringLiteral("7:16")};
        service.scanAt(QTime(7, 16, 1));
        QCOMPARE(service.notified.size(), 1);
    }

    // The report may go before the notification it opened.
    void closingAfterTheCheckerHasGone()
    {
        std::function<void()> closed;
        bool updated = false;
        {
            AlarmFiring firing([] { return QDateTime(QDate(2026, 3, 1), QTime(8, 0)); },
                               [&](const ListedAlarm &, std::function<void()> c) { closed = std::move(c); });
            ListedAlarm row;
            row.key = QStringLiteral("/m/x.MSG");
            row.tag = 4;
            row.alarm = QStringLiteral("8:00");
            firing.check(row, [&](const QString &, const RowAlarm &) { updated = true; });
        }
        QVERIFY(closed);
        closed();
        QVERIFY(updated);
    }
};

MAILWICK_TEST_MAIN(AlarmFiringTest)
#include "tst_alarmfiring.moc"
