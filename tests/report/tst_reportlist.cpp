// The report list without its window: fields of a row, the scan, the sort and the steps.
#include "TestEnvironment.h"
#include "records/Folders.h"
#include "records/ArrivalTime.h"
#include "records/FileIdentity.h"
#include "records/HeaderBlock.h"
#include "report/ReportFields.h"
#include "report/ReportModel.h"
#include "report/ReportScan.h"
#include "report/WindowSteps.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimeZone>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

// Registers TwipsRect with Qt's meta-type system, which QTest::addColumn and QFETCH need for the
// window step and restored place tables below.
Q_DECLARE_METATYPE(mailwick::TwipsRect)

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Builds a message file's content: the header lines, each ending in CRLF, then the empty CRLF line
// that ends the header block, then the body. With the default body, "Subject: A\r\n" becomes
// "Subject: A\r\n\r\nHello\r\n".
QByteArray message(const QByteArray &headers, const QByteArray &body = "Hello\r\n")
{
    return headers + "\r\n" + body;
}

// Writes content into the messages folder under the given name and returns writeTestFile's result,
// which the tests use as the file's full path and as the model key.
QString put(const QString &name, const QByteArray &content)
{
    return writeTestFile(messagesFolder() + name, content);
}

// A local time on 13 December 2026 (day 0) or a day before or after.
QDateTime at(int hour, int minute, int day = 0)
{
    // Builds a local time with no zone given. So at(23, 0, -1) is 23:00 on the day before the
    // reference day, and it sorts before at(8, 0).
    return QDateTime(QDate(2026, 12, 13).addDays(day), QTime(hour, minute));
}

// Builds a row by hand, without a file. Only the subject field is set, the other three fields are
// empty, and the alarm text is kNoAlarm. Arrival defaults to a null QDateTime, which the sort
// tests treat as no time.
std::unique_ptr<ReportRow> row(const char *name, const QString &subject, QDateTime sent, QDateTime arrival = {})
{
    auto r = std::make_unique<ReportRow>();
    r->fileName = name;
    r->setFields(subject, {}, {}, {});
    r->sent = sent;
    r->arrival = arrival;
    r->alarmText = kNoAlarm;
    return r;
}

// Collects the shown text of one column for every row, in display order as rowAt gives them.
QStringList column(const ReportModel &model, int column)
{
    QStringList texts;
    for (int i = 0; i < model.rowCount(); ++i)
        texts << model.shownText(model.rowAt(i), column);
    return texts;
}

// Lists the rows' file names in display order, the form that most order checks compare against.
QStringList names(const ReportModel &model)
{
    QStringList list;
    for (int i = 0; i < model.rowCount(); ++i)
        list << QString::fromLatin1(model.rowAt(i).fileName);
    return list;
}

} // namespace

// Each private slot is a QtTest test function. A slot ending in _data fills the table that the
// slot of the same name without the suffix reads row by row through QFETCH and QTEST.
class ReportListTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function and before each data row of a data-driven one,
    // so every row starts from cleared settings and data.
    void init() { clearSettingsAndData(); }

    // The whole field with its zone; the answer is compared in UTC.
    void sentDateAndTime_data()
    {
        // Each row gives a Date header value and the instant expected in UTC. A null QDateTime in
        // the utc column means the text must be rejected.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QDateTime>("utc");
        const auto utc = [](int day, int hour, int minute, int second) {
            return QDateTime(QDate(2004, 12, day), QTime(hour, minute, second), Qt::UTC);
        };
        // Worked example: 14:05:33 at +0100 is one hour ahead of UTC, so the expected instant is
        // 13:05:33 UTC.
        QTest::addRow("mail date") << "Tue, 14 Dec 2004 14:05:33 +0100" << utc(14, 13, 5, 33);
        // -0500 is five hours behind UTC, so 09:05 local becomes 14:05 UTC. The extra blank must
        // not break the parse.
        QTest::addRow("two blanks before the time") << "Tue, 14 Dec 2004  09:05:00 -0500" << utc(14, 14, 5, 0);
        QTest::addRow("no weekday, a comment") << "14 Dec 2004 14:05:33 +0100 (CET)" << utc(14, 13, 5, 33);
        // 23:30 at -0200 is 01:30 UTC, so the day must carry over to the next one as well.
        QTest::addRow("past midnight in UTC") << "Tue, 14 Dec 2004 23:30:00 -0200" << utc(15, 1, 30, 0);
        QTest::addRow("a one-digit hour") << "Tue, 14 Dec 2004 9:05:00 +0000" << utc(14, 9, 5, 0);
        QTest::addRow("zone by name GMT") << "Tue, 14 Dec 2004 14:05:33 GMT" << utc(14, 14, 5, 33);
        // EST is taken as five hours behind UTC, so 14:05:33 becomes 19:05:33.
        QTest::addRow("zone by name EST") << "Tue, 14 Dec 2004 14:05:33 EST" << utc(14, 19, 5, 33);
        QTest::addRow("no seconds") << "Tue, 14 Dec 2004 14:05 +0100" << utc(14, 13, 5, 0);
        // The offset's minutes count too: 14:05:33 at -0430 adds four and a half hours, giving
        // 18:35:33.
        QTest::addRow("a half-hour zone") << "Tue, 14 Dec 2004 14:05:33 -0430" << utc(14, 18, 35, 33);
        QTest::addRow("a one-digit day") << "Thu, 2 Dec 2004 14:05:33 +0000" << utc(2, 14, 5, 33);
        // Every row from here on must give an invalid result. These are a weekday that contradicts
        // the date, a day or hour out of range, a month name not in the expected case, and texts
        // with no full date.
        QTest::addRow("a weekday the date does not fall on") << "Mon, 14 Dec 2004 14:05:33 +0100" << QDateTime();
        QTest::addRow("no such day") << "31 Nov 2004 14:05:33 +0100" << QDateTime();
        QTest::addRow("no such hour") << "Tue, 14 Dec 2004 24:05:33 +0100" << QDateTime();
        QTest::addRow("a month in small letters") << "Tue, 14 dec 2004 14:05:33 +0100" << QDateTime();
        QTest::addRow("no date") << "" << QDateTime();
        QTest::addRow("a time alone") << "14:05:33" << QDateTime();
        QTest::addRow("words") << "Re:re:x 10:00:00" << QDateTime();
    }
    void sentDateAndTime()
    {
        QFETCH(QString, date);
        QFETCH(QDateTime, utc);
        const QDateTime sent = sentDateTime(date);
        // Validity must match first. The instants are compared in UTC only when valid, since an
        // invalid QDateTime has no instant to compare.
        QCOMPARE(sent.isValid(), utc.isValid());
        if (utc.isValid())
            QCOMPARE(sent.toUTC(), utc);
    }

    // Today is 13 December 2026.
    void timeColumnText_data()
    {
        QTest::addColumn<QDateTime>("when");
        // withDate says whether the text must carry the date. It is true whenever the local day
        // differs from the reference day passed to reportDateTimeText, even by one day either way.
        QTest::addColumn<bool>("withDate");
        QTest::addRow("today: the time alone") << at(8, 0) << false;
        QTest::addRow("today just before midnight") << at(23, 59) << false;
        QTest::addRow("yesterday: date and time") << at(23, 0, -1) << true;
        QTest::addRow("tomorrow: date and time") << at(0, 0, 1) << true;
        QTest::addRow("a year before") << at(8, 0, -365) << true;
        // The UTC form of 08:00 local still falls on the reference day once converted back to
        // local time, so only the time shows.
        QTest::addRow("given in UTC, shown in local time") << at(8, 0).toUTC() << false;
    }
    void timeColumnText()
    {
        QFETCH(QDateTime, when);
        QFETCH(bool, withDate);
        const QLocale locale = QLocale::system();
        // The expected text is built the way reportDateTimeText must build it: convert to local
        // time first, then use the system locale's short format for either date and time or the
        // time alone.
        const QDateTime local = when.toLocalTime();
        const QString expected = withDate ? locale.toString(local, QLocale::ShortFormat)
                                          : locale.toString(local.time(), QLocale::ShortFormat);
        QCOMPARE(reportDateTimeText(when, QDate(2026, 12, 13)), expected);
        // A null QDateTime gives an empty string, whatever the reference day.
        QCOMPARE(reportDateTimeText(QDateTime(), QDate(2026, 12, 13)), QString());
    }

    void timeSortKeys_data()
    {
        // Each row names two times whose sort keys must be strictly increasing.
        QTest::addColumn<QDateTime>("earlier");
        QTest::addColumn<QDateTime>("later");
        QTest::addRow("yesterday 23:00 before today 08:00") << at(23, 0, -1) << at(8, 0);
        QTest::addRow("07:00 before 08:00 of the same day") << at(7, 0) << at(8, 0);
        // 09:00 at +0200 is 07:00 UTC, an hour before 08:00 UTC. So the key must follow the
        // instant, not the clock reading.
        QTest::addRow("a zone counts: 09:00 +0200 before 08:00 UTC")
            << QDateTime(QDate(2026, 12, 13), QTime(9, 0), QTimeZone(7200))
            << QDateTime(QDate(2026, 12, 13), QTime(8, 0), Qt::UTC);
        // A null time must sort after any valid one, even a time ten years ahead. This is how rows
        // with no date end up last in an ascending time sort below.
        QTest::addRow("any time before none") << at(23, 59, 3650) << QDateTime();
    }
    void timeSortKeys()
    {
        QFETCH(QDateTime, earlier);
        QFETCH(QDateTime, later);
        QVERIFY(timeSortKey(earlier) < timeSortKey(later));
    }

    void alarmColumn_data()
    {
        // Accepted alarm texts are shown as given; anything else is shown as "--".
        QTest::addColumn<QString>("alarmTime");
        QTest::addColumn<QString>("shown");
        QTest::addRow("time") << "14:30" << "14:30";
        QTest::addRow("twelve-hour time") << "2:45:00 PM" << "2:45:00 PM";
        QTest::addRow("iso date") << "2004-12-14" << "2004-12-14";
        QTest::addRow("empty") << "" << "--";
        QTest::addRow("word") << "soon" << "--";
        QTest::addRow("hour out of range") << "25:00" << "--";
        // 13 with PM is not a twelve-hour hour, so it is rejected just like 25:00.
        QTest::addRow("afternoon hour with PM") << "13:00 PM" << "--";
        QTest::addRow("trailing word") << "14:30 soon" << "--";
    }
    void alarmColumn()
    {
        QFETCH(QString, alarmTime);
        // QTEST compares the result with the "shown" column of the current data row.
        QTEST(alarmColumnText(alarmTime), "shown");
    }

    // One file of each kind the list rule tells apart.
    void scanReadsRows()
    {
        // message_1 uses the upper-case extension and carries all three alarm headers. Its body
        // also holds a Subject line.
        put("message_1.MSG", message("From: Ann <ann@example.org>\r\nTo: bob@example.org\r\n"
                                     "Subject: First\r\nDate: Tue, 14 Dec 2004 14:05:33 +0100\r\n"
                                     "X-Alarm-Mode: 3\r\nX-Alarm-Time: 14:30\r\nX-Alarm-Interval: 15\r\n",
                                     "Subject: from the body\r\n"));
        // message_2 uses the lower-case extension, so the extension given as "MSG" is matched
        // without regard to case. Both of its sender-like lines fail the header rule.
        put("message_2.msg", message("from: lower@example.org\r\nFrom:nospace@example.org\r\n"
                                     "Subject: =?UTF-8?B?w5xiZXI=?=\r\n"));
        // message_3 has another extension and must not be listed. Nor must folder.MSG, a directory
        // with a matching name, which leaves two rows.
        put("message_3.eml", message("Subject: other extension\r\n"));
        QDir().mkpath(messagesFolder() + "folder.MSG");

        ReportModel model(messagesFolder());
        // The scan fills the given model from the model's folder, keeping only entries whose
        // extension matches the one passed.
        ReportScan scan(&model, QStringLiteral("MSG"));
        scan.scan();
        // finishReading after scan makes sure every file found has been read before the checks.
        // Without it, part of the reading can be left to the event loop, as
        // newFilesAreReadInSlices shows.
        scan.finishReading();
        QCOMPARE(model.rowCount(), 2);

        const ReportRow *first = model.findName("message_1.MSG");
        QVERIFY(first);
        // A row's key is the folder path joined with its file name.
        QCOMPARE(model.key(*first), messagesFolder() + "message_1.MSG");
        QCOMPARE(first->subject(), QStringLiteral("from the body")); // the last matching line wins
        QCOMPARE(first->sender(), QStringLiteral("Ann <ann@example.org>"));
        QCOMPARE(first->alarmMode, qint16(3));
        QCOMPARE(first->alarmInterval, qint16(15));
        QCOMPARE(model.shownText(*first, ReportModel::AlarmColumn), QStringLiteral("14:30"));
        const QDateTime sent(QDate(2004, 12, 14), QTime(13, 5, 33), Qt::UTC);
        // The Sent column shows the parsed date in local time, in the system locale's short
        // format: 14:05:33 +0100 is 13:05:33 UTC, which is then converted to local time.
        QCOMPARE(model.shownText(*first, ReportModel::SentColumn),
                 QLocale::system().toString(sent.toLocalTime(), QLocale::ShortFormat));
        QVERIFY(!model.shownText(*first, ReportModel::TimeColumn).isEmpty());
        // The subject cell's tooltip repeats the Date header exactly as read, after a "Date Sent:
        // " prefix.
        const QModelIndex cell = model.index(first->position, ReportModel::SubjectColumn);
        QCOMPARE(model.data(cell, Qt::ToolTipRole).toString(),
                 QStringLiteral("Date Sent: Tue, 14 Dec 2004 14:05:33 +0100"));
        // For this row the subject cell's font is bold.
        QVERIFY(model.data(cell, Qt::FontRole).value<QFont>().bold());

        const ReportRow *second = model.findName("message_2.msg");
        QVERIFY(second);
        QCOMPARE(second->sender(), QString()); // neither lower case nor a missing blank counts
        QCOMPARE(second->alarmMode, qint16(0));
        QCOMPARE(model.shownText(*second, ReportModel::AlarmColumn), QStringLiteral("--"));
        // With no Date header the Sent column shows "No Date". With no alarm headers, the mode is
        // 0 and the alarm column shows "--".
        QCOMPARE(model.shownText(*second, ReportModel::SentColumn), QStringLiteral("No Date"));
        QCOMPARE(model.shownText(*second, ReportModel::SubjectColumn), QString::fromUtf8("Über"));
        // The Subject column shows the encoded-word decoded, while fieldAsRead returns the header
        // text as it stood in the file.
        QCOMPARE(second->fieldAsRead(ReportRow::Subject), QStringLiteral("=?UTF-8?B?w5xiZXI=?=")); // kept raw
    }

    void scanFollowsTheFolder()
    {
        ReportModel model(messagesFolder());
        ReportScan scan(&model, QStringLiteral("MSG"));
        // The folder does not exist yet. A scan then lists nothing and must not fail.
        scan.scan(); // no folder yet
        QCOMPARE(model.rowCount(), 0);

        const QString a = put("message_1.MSG", message("Subject: A\r\n"));
        put("message_2.MSG", message("Subject: B\r\n"));
        scan.scan();
        scan.finishReading();
        QCOMPARE(model.rowCount(), 2);

        // A listed file that changed is read again; a removed one drops its row; a new one
        // comes in.
        writeTestFile(a, message("Subject: changed\r\n"));
        // Three changes are made before a single scan: one rewrite, one removal and one addition.
        QFile::remove(messagesFolder() + "message_2.MSG");
        put("message_3.MSG", message("Subject: C\r\n"));
        scan.scan();
        scan.finishReading();
        // The subjects "changed" and "C" both start with c once case is ignored, and "changed"
        // sorts later, so it comes first in the default descending order.
        QCOMPARE(names(model), QStringList({"message_1.MSG", "message_3.MSG"})); // Z to A
        QCOMPARE(model.findName("message_1.MSG")->subject(), QStringLiteral("changed"));

        // The folder gone: the rows whose file is gone go with it.
        QDir(messagesFolder()).removeRecursively();
        // A scan with the folder gone removes every row. No finishReading is needed, since there
        // is nothing left to read.
        scan.scan();
        QCOMPARE(model.rowCount(), 0);
    }

    // A listed name that comes to hold another file: the rescan shows the file that is there
    // now, whatever changed of it, and the selection stays with the row.
    void rescanReadsReplacedFiles_data()
    {
        // how picks one of four ways to put new content under the name message_1.MSG.
        QTest::addColumn<QString>("how");
        QTest::addRow("freed name taken by a new message") << "replace";
        QTest::addRow("same size, rewritten in place") << "in place";
        QTest::addRow("header rewrite that keeps the arrival time") << "header";
        // The copy case keeps the name, the size and both times, so only the file identity shows
        // the change. "old" and "new" have the same length, so every case keeps the size.
        QTest::addRow("same size and times, another file") << "copy";
    }
    void rescanReadsReplacedFiles()
    {
        QFETCH(QString, how);
        const QString path = put("message_1.MSG", message("Subject: old\r\n"));
        put("message_2.MSG", message("Subject: zzz\r\n"));
        // Kept an hour ago.
        const struct timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), hourAgo, 0) == 0);
        ReportModel model(messagesFolder());
        ReportScan scan(&model, QStringLiteral("MSG"));
        scan.scan();
        scan.finishReading();
        // A persistent index on message_1's row checks that the selection follows the row when its
        // content is replaced.
        QPersistentModelIndex selected = model.index(model.findName("message_1.MSG")->position, 0);
        QCOMPARE(model.rowCount(), 2);

        const QByteArray now = message("Subject: new\r\n");
        if (how == "replace") {
            QFile::remove(path);
            put("message_1.MSG", now);
        } else if (how == "in place") {
            writeTestFile(path, now);
        } else if (how == "header") {
            // The header case rewrites only the header block and adds alarm headers; the alarm
            // text is checked after the rescan.
            QVERIFY(replaceHeaderBlock(path, "Subject: new\r\nX-Alarm-Mode: 4\r\nX-Alarm-Time: 9:00\r\n"));
        } else {
            // Another file with the old one's size and times moved over it.
            const QString other = messagesFolder() + "other";
            writeTestFile(other, now);
            // stat reads the times of the file still at path. The same times are put on the new
            // file, and rename then moves it over path, replacing the old file under that name.
            struct stat old {};
            QVERIFY(::stat(QFile::encodeName(path).constData(), &old) == 0);
            const struct timespec times[2] = {old.st_atim, old.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0) == 0);
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        }
        scan.scan();
        scan.finishReading();
        QCOMPARE(model.rowCount(), 2);
        const ReportRow *row = model.findName("message_1.MSG");
        QCOMPARE(row->subject(), QStringLiteral("new"));
        // The stored identity must be that of the file now at path, so that later scans compare
        // against the new file.
        QVERIFY(row->identity == *fileIdentity(path));
        // The persistent index must now point at the row's position after the rescan.
        QCOMPARE(selected.row(), row->position);
        // "zzz" sorts after "new", and the default order is descending by subject, so message_2
        // stays first.
        QCOMPARE(names(model), QStringList({"message_2.MSG", "message_1.MSG"}));
        if (how == "header")
            QCOMPARE(model.shownText(*row, ReportModel::AlarmColumn), QStringLiteral("9:00"));

        // Brought in step by key alone, as dismiss does: a file gone drops its row.
        QFile::remove(path);
        // refresh updates only the rows for the keys it is given, with no full scan. Here the
        // key's file is gone, so its row is dropped.
        scan.refresh({path});
        QVERIFY(!model.findName("message_1.MSG"));
    }

    // The arrival time is the earlier of birth and modification, as everywhere: a header
    // rewrite makes a new file and sets its modification time back to the arrival.
    void arrivalIsTheEarlierTime_data()
    {
        // false sets only the two times back. true also rewrites the header block after the times
        // were set.
        QTest::addColumn<bool>("rewritten");
        QTest::addRow("modification set back") << false;
        QTest::addRow("header rewrite after an alarm was set") << true;
    }
    void arrivalIsTheEarlierTime()
    {
        QFETCH(bool, rewritten);
        const QString path = put("message_1.MSG", message("Subject: A\r\n"));
        // Two hours back, in whole seconds, used for both the access and the modification time.
        const time_t arrived = ::time(nullptr) - 2 * 3600;
        const struct timespec times[2] = {{arrived, 0}, {arrived, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        if (rewritten)
            QVERIFY(replaceHeaderBlock(path, "Subject: A\r\nX-Alarm-Mode: 4\r\nX-Alarm-Time: 9:00\r\n"));
        ReportModel model(messagesFolder());
        ReportScan scan(&model, QStringLiteral("MSG"));
        scan.scan();
        scan.finishReading();
        // The local clock time of the arrival, which fileCreationTime must report. Only the time
        // of day is compared, not the date.
        const QTime expected = QDateTime::fromSecsSinceEpoch(arrived).time();
        // The row's arrival is the same instant given in UTC. In the rewritten case the header
        // rewrite must leave it there.
        QCOMPARE(model.findName("message_1.MSG")->arrival, QDateTime::fromSecsSinceEpoch(arrived, Qt::UTC));
        QCOMPARE(fileCreationTime(path).time(), expected);
    }

    // A rescan that found nothing changed leaves the list as it is, and the next change is
    // still followed: a removed file's row goes, a new file comes in, a renamed file is
    // listed under its new name, and a row taken out of the list while its file stays comes
    // back.
    void rescansAfterAnUnchangedOneFollowTheFolder()
    {
        ReportModel model(messagesFolder());
        ReportScan scan(&model, QStringLiteral("MSG"));
        put("message_1.MSG", message("Subject: A\r\n"));
        put("message_2.MSG", message("Subject: B\r\n"));
        put("message_3.MSG", message("Subject: C\r\n"));
        scan.scan();
        scan.finishReading();
        const QStringList all{"message_3.MSG", "message_2.MSG", "message_1.MSG"};
        QCOMPARE(names(model), all);
        // The watch saw nothing: the folder of many thousand files is not listed each minute.
        const int listings = scan.listings();
        for (int i = 0; i < 3; ++i) {
            scan.scan();
            QCOMPARE(names(model), all);
        }
        QCOMPARE(scan.listings(), listings);
        // A file beside the messages (a rewrite's hidden copy) is no change to them.
        put(".message_1.MSG.new", "x");
        scan.scan();
        QCOMPARE(scan.listings(), listings);

        // From here on, each change follows a scan that found nothing changed, and each must still
        // be picked up.
        QVERIFY(QFile::remove(messagesFolder() + "message_2.MSG"));
        scan.scan();
        QCOMPARE(names(model), QStringList({"message_3.MSG", "message_1.MSG"}));
        scan.scan();
        put("message_4.MSG", message("Subject: D\r\n"));
        scan.scan();
        scan.finishReading();
        QCOMPARE(names(model), QStringList({"message_4.MSG", "message_3.MSG", "message_1.MSG"}));
        scan.scan();
        // A rename keeps the content, so the row under the new name still shows subject A. The
        // order becomes 4, 3, 5 because subjects D, C and A sort from Z to A.
        QVERIFY(QFile::rename(messagesFolder() + "message_1.MSG", messagesFolder() + "message_5.MSG"));
        scan.scan();
        scan.finishReading();
        QCOMPARE(names(model), QStringList({"message_4.MSG", "message_3.MSG", "message_5.MSG"}));
        QCOMPARE(model.findName("message_5.MSG")->subject(), QStringLiteral("A"));
        scan.scan();
        // removeKeys drops message_3's row from the model while its file stays. The next scan must
        // list it again.
        model.removeKeys({messagesFolder() + "message_3.MSG"});
        scan.scan();
        scan.finishReading();
        QCOMPARE(names(model), QStringList({"message_4.MSG", "message_3.MSG", "message_5.MSG"}));
        // A name that was a folder at the last scans and is a message file now comes in.
        QVERIFY(QDir().mkpath(messagesFolder() + "message_6.MSG"));
        scan.scan();
        scan.scan();
        QVERIFY(QDir(messagesFolder() + "message_6.MSG").removeRecursively());
        put("message_6.MSG", message("Subject: F\r\n"));
        scan.scan();
        scan.finishReading();
        QCOMPARE(names(model).size(), 4);
        QVERIFY(model.findName("message_6.MSG"));
    }

    // A file changed after a rescan that found nothing changed is read again at the next one,
    // however it changed.
    void changeAfterAnUnchangedRescanIsRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("freed name taken by a new message") << "replace";
        QTest::addRow("same size, rewritten in place") << "in place";
        QTest::addRow("header rewrite") << "header";
    }
    void changeAfterAnUnchangedRescanIsRead()
    {
        QFETCH(QString, how);
        const QString path = put("message_1.MSG", message("Subject: old\r\n"));
        put("message_2.MSG", message("Subject: zzz\r\n"));
        ReportModel model(messagesFolder());
        ReportScan scan(&model, QStringLiteral("MSG"));
        scan.scan();
        scan.finishReading();
        // Two scans that find nothing changed come before the change.
        scan.scan();
        scan.scan();
        QCOMPARE(model.findName("message_1.MSG")->subject(), QStringLiteral("old"));

        const QByteArray now = message("Subject: new\r\n");
        if (how == "replace") {
            QFile::remove(path);
            put("message_1.MSG", now);
        } else if (how == "in place") {
            writeTestFile(path, now);
        } else {
            QVERIFY(replaceHeaderBlock(path, "Subject: new\r\n"));
        }
        scan.scan();
        scan.finishReading();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.findName("message_1.MSG")->subject(), QStringLiteral("new"));
        QVERIFY(model.findName("message_1.MSG")->identity == *fileIdentity(path));
        // One more scan keeps the new subject, which shows the stored state matches the file after
        // the reread.
        scan.scan();
        QCOMPARE(model.findName("message_1.MSG")->subject(), QStringLiteral("new"));
    }

    // Many new files: the first slice of reading comes at once, the rest from the event loop.
    void newFilesAreReadInSlices()
    {
        // 3000 files, so reading cannot finish within the first slice.
        for (int i = 1; i <= 3000; ++i)
            put(QStringLiteral("message_%1.MSG").arg(i), message("Subject: s\r\n"));
        ReportModel model(messagesFolder());
        ReportScan scan(&model, QStringLiteral("MSG"));
        scan.scan();
        // Right after scan returns, some rows are already there: the first slice was read at once.
        QVERIFY(model.rowCount() > 0);
        // QTRY_VERIFY_WITH_TIMEOUT runs the event loop while it waits, for up to 60000 ms. This is
        // what lets the remaining slices run.
        QTRY_VERIFY_WITH_TIMEOUT(!scan.reading(), 60000);
        QCOMPARE(model.rowCount(), 3000);
        // Every file read and listed, nothing changed since: not listed again.
        const int listings = scan.listings();
        scan.scan();
        QCOMPARE(model.rowCount(), 3000);
        QCOMPARE(scan.listings(), listings);
    }

    void alarmCheckSeam()
    {
        // Three messages with alarm modes 1, 3 and 4 and alarm times ten minutes apart.
        put("message_1.MSG", message("Subject: B\r\nX-Alarm-Mode: 1\r\nX-Alarm-Time: 9:00\r\n"));
        put("message_2.MSG", message("Subject: A\r\nX-Alarm-Mode: 3\r\nX-Alarm-Time: 9:10\r\nX-Alarm-Interval: 5\r\n"));
        put("message_3.MSG", message("Subject: C\r\nX-Alarm-Mode: 4\r\nX-Alarm-Time: 9:20\r\n"));
        // No alarm, nothing to fire: never checked.
        put("message_4.MSG", message("Subject: D\r\n"));
        auto model = std::make_unique<ReportModel>(messagesFolder());
        ReportScan scan(model.get(), QStringLiteral("MSG"));
        QStringList seen;
        // The alarm check is a callback that gets an AlarmRow for each row checked. This one only
        // records file names.
        scan.setAlarmCheck([&](const AlarmRow &row) { seen << QFileInfo(row.key).fileName(); });
        scan.scan();
        scan.finishReading();
        // Checked from the scan that lists them on, so an alarm due in that minute fires.
        seen.sort();
        QCOMPARE(seen, QStringList({"message_1.MSG", "message_2.MSG", "message_3.MSG"}));

        seen.clear();
        // A second scan, with nothing changed, still runs the checks.
        scan.scan();
        // Row order: by subject from Z to A.
        QCOMPARE(seen, QStringList({"message_3.MSG", "message_1.MSG", "message_2.MSG"}));

        // A check that waits while the list changes: it finds its row by key later, and the
        // scan skips a row removed meanwhile.
        seen.clear();
        // Inside message_3's check, the list is sorted ascending, message_1 is removed and
        // message_3's alarm is changed. setAlarmMode and setAlarmText find rows by key and return
        // false for a key no longer listed.
        scan.setAlarmCheck([&](const AlarmRow &row) {
            seen << QFileInfo(row.key).fileName();
            if (row.key.endsWith("message_3.MSG")) {
                QCOMPARE(row.subject, QStringLiteral("C"));
                row.list->sortBy(ReportModel::SubjectColumn, true);
                row.list->removeKeys({messagesFolder() + "message_1.MSG"});
                QVERIFY(row.list->setAlarmMode(row.key, 0));
                QVERIFY(row.list->setAlarmText(row.key, "10:15"));
                QVERIFY(!row.list->setAlarmMode(messagesFolder() + "message_1.MSG", 0));
            }
        });
        scan.scan();
        // The checks that run are for message_3 and then message_2. message_1, removed during the
        // first check, is not checked.
        QCOMPARE(seen, QStringList({"message_3.MSG", "message_2.MSG"}));
        const ReportRow *third = model->findName("message_3.MSG");
        // The changes made from inside the check stay on the row after the scan.
        QCOMPARE(third->alarmMode, qint16(0));
        QCOMPARE(model->shownText(*third, ReportModel::AlarmColumn), QStringLiteral("10:15"));

        // The list goes away while a check waits: the scan ends quietly.
        int calls = 0;
        scan.setAlarmCheck([&](const AlarmRow &) {
            ++calls;
            // The callback destroys the model through the unique_ptr while the scan still holds
            // its pointer. calls must stay at 1, so the scan checks no further row.
            model.reset();
        });
        scan.scan();
        QCOMPARE(calls, 1);
    }

    void sortOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        // Sent: a 10:00 "beta"; b 9:05 "Alpha"; c no time "zeta"; d 23:00 the day before;
        // e 10:30 "Über". Arrival likewise, d the day before at 23:00.
        QTest::addRow("time ascending, by date and time") << int(ReportModel::SentColumn) << true
                                                          << QStringList{"d", "b", "a", "e", "c"};
        QTest::addRow("time descending, no time first") << int(ReportModel::SentColumn) << false
                                                        << QStringList{"c", "e", "a", "b", "d"};
        // Arrivals are a 9:30, b 9:05, e 9:40, and d the day before, with c none. The order
        // matches the Sent order.
        QTest::addRow("arrival ascending, yesterday 23:00 first") << int(ReportModel::TimeColumn) << true
                                                                  << QStringList{"d", "b", "a", "e", "c"};
        QTest::addRow("arrival descending, no time first") << int(ReportModel::TimeColumn) << false
                                                           << QStringList{"c", "e", "a", "b", "d"};
        // Case and accents are set aside: Alpha, beta, Beta2, Über (taken as U), zeta.
        QTest::addRow("text ascending, case and accents aside") << int(ReportModel::SubjectColumn) << true
                                                                << QStringList{"b", "a", "d", "e", "c"};
        QTest::addRow("text descending") << int(ReportModel::SubjectColumn) << false
                                         << QStringList{"c", "e", "d", "a", "b"};
    }
    void sortOrder()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        // The guard restores the default locale when the function returns, including when a failed
        // QCOMPARE returns early, so the German default does not reach later tests.
        const auto restore = qScopeGuard([before = QLocale()] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ReportModel model(messagesFolder());
        std::vector<std::unique_ptr<ReportRow>> rows;
        rows.push_back(row("a", "beta", at(10, 0), at(9, 30)));
        rows.push_back(row("b", "Alpha", at(9, 5), at(9, 5)));
        // c has neither a sent time nor an arrival.
        rows.push_back(row("c", "zeta", QDateTime()));
        // d falls on the day before at 23:00, so by date it sorts first although its clock time is
        // the latest.
        rows.push_back(row("d", "Beta2", at(23, 0, -1), at(23, 0, -1)));
        rows.push_back(row("e", QString::fromUtf8("Über"), at(10, 30), at(9, 40)));
        rows[0]->alarmMode = 3;
        // addRows takes ownership of the rows. The vector is moved from and not used again.
        model.addRows(std::move(rows));
        // Worked example for Sent ascending: d (day before, 23:00), b 9:05, a 10:00, e 10:30, then
        // c with no time. Descending reverses this, so c comes first.
        model.sortBy(column, ascending);
        QCOMPARE(names(model), order);
        // The alarm mode set on a before the sort is still on a afterwards, so sorting moves whole
        // rows.
        QCOMPARE(model.findName("a")->alarmMode, qint16(3)); // the tag goes with its row
    }

    // Rows whose fields are all plain ASCII and rows with an accented field, read from files,
    // show the same texts and sort among each other by the same rules.
    void plainAndAccentedRowsShowAndSortAlike_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("order");
        // m4's "Ähnlich" is taken as starting with A and then h, so it comes before m3's "alpha",
        // then m2's "Beta" and m1's "gamma".
        QTest::addRow("subject") << int(ReportModel::SubjectColumn)
                                 << QStringList{"m4.MSG", "m3.MSG", "m2.MSG", "m1.MSG"};
        // Senders start with A in m4, b in m3, J in m2 and Z in m1.
        QTest::addRow("sender") << int(ReportModel::SenderColumn)
                                << QStringList{"m4.MSG", "m3.MSG", "m2.MSG", "m1.MSG"};
        // Recipients start with a in m2, b in m4 and C in m3. m1's decoded recipient comes last
        // once its accent is set aside.
        QTest::addRow("recipients") << int(ReportModel::RecipientsColumn)
                                    << QStringList{"m2.MSG", "m4.MSG", "m3.MSG", "m1.MSG"};
    }
    void plainAndAccentedRowsShowAndSortAlike()
    {
        QFETCH(int, column);
        QFETCH(QStringList, order);
        const auto restore = qScopeGuard([before = QLocale()] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        put("m1.MSG", message("Subject: gamma\r\nFrom: Zoe <z@example.org>\r\nTo: =?UTF-8?B?w5xiZXI=?=\r\n"));
        put("m2.MSG", message("Subject: Beta\r\nFrom: =?ISO-8859-1?Q?J=F6rg?= <j@example.org>\r\nTo: amy\r\n"));
        put("m3.MSG", message("Subject: alpha\r\nFrom: bob\r\nTo: Carl\r\n"
                              "Date: Tue, 14 Dec 2004 14:05:33 +0100\r\n"));
        put("m4.MSG", message("Subject: \xc3\x84hnlich\r\nFrom: Anna\r\nTo: bea\r\n"));
        ReportModel model(messagesFolder());
        ReportScan scan(&model, QStringLiteral("MSG"));
        scan.scan();
        scan.finishReading();
        QCOMPARE(model.rowCount(), 4);

        // Gathers for one file the three shown texts, the three fields as read, and the tooltip of
        // the row's first cell.
        const auto texts = [&](const char *name) {
            const ReportRow &row = *model.findName(name);
            return QStringList{model.shownText(row, ReportModel::SubjectColumn),
                               model.shownText(row, ReportModel::SenderColumn),
                               model.shownText(row, ReportModel::RecipientsColumn),
                               row.fieldAsRead(ReportRow::Subject), row.fieldAsRead(ReportRow::Sender),
                               row.fieldAsRead(ReportRow::Recipients),
                               model.data(model.index(row.position, 0), Qt::ToolTipRole).toString()};
        };
        // m1's To header is an encoded-word: it is shown decoded and kept raw when read. m1 has no
        // Date header, so its tooltip is the prefix alone.
        QCOMPARE(texts("m1.MSG"),
                 QStringList({"gamma", "Zoe <z@example.org>", QString::fromUtf8("Über"), "gamma",
                              "Zoe <z@example.org>", "=?UTF-8?B?w5xiZXI=?=", "Date Sent: "}));
        QCOMPARE(texts("m2.MSG"),
                 QStringList({"Beta", QString::fromUtf8("Jörg <j@example.org>"), "amy", "Beta",
                              "=?ISO-8859-1?Q?J=F6rg?= <j@example.org>", "amy", "Date Sent: "}));
        QCOMPARE(texts("m3.MSG"),
                 QStringList({"alpha", "bob", "Carl", "alpha", "bob", "Carl",
                              "Date Sent: Tue, 14 Dec 2004 14:05:33 +0100"}));
        // m4's subject is already UTF-8 in the file, so its shown and read forms are the same
        // text.
        QCOMPARE(texts("m4.MSG"),
                 QStringList({QString::fromUtf8("Ähnlich"), "Anna", "bea", QString::fromUtf8("Ähnlich"), "Anna",
                              "bea", "Date Sent: "}));

        model.sortBy(column, true);
        QCOMPARE(names(model), order);
        model.sortBy(column, false);
        // Descending must be the exact reverse of ascending, since no two rows tie in these
        // columns.
        std::reverse(order.begin(), order.end());
        QCOMPARE(names(model), order);
    }

    // Rows that come later take their places by the current sort, times by time.
    void newRowsTakeTheirPlaces()
    {
        ReportModel model(messagesFolder());
        // The sort is chosen before any row exists. Later addRows calls must place rows by it.
        model.sortBy(ReportModel::SentColumn, true);
        std::vector<std::unique_ptr<ReportRow>> first;
        first.push_back(row("a", "", at(10, 0)));
        first.push_back(row("b", "", at(9, 5)));
        model.addRows(std::move(first));
        // Row 1 holds a because b's 9:05 sorts before a's 10:00.
        QPersistentModelIndex selected = model.index(1, 0); // "a"
        std::vector<std::unique_ptr<ReportRow>> later;
        later.push_back(row("c", "", at(9, 30)));
        later.push_back(row("d", "", QDateTime()));
        later.push_back(row("e", "", at(23, 0, -1)));
        model.addRows(std::move(later));
        // c at 9:30 falls between b and a, e (the day before) goes first, and d with no date goes
        // last. The selection follows a from row 1 to row 3.
        QCOMPARE(names(model), QStringList({"e", "b", "c", "a", "d"}));
        QCOMPARE(selected.row(), 3);
        QCOMPARE(column(model, ReportModel::SentColumn).last(), QStringLiteral("No Date"));

        // Keys are the folder plus the name. x matches no row and is ignored.
        model.removeKeys({messagesFolder() + "b", messagesFolder() + "a", messagesFolder() + "x"});
        QCOMPARE(names(model), QStringList({"e", "c", "d"}));
        // Removing the selected row leaves the persistent index invalid.
        QVERIFY(!selected.isValid());
        // Positions are renumbered after the removal, so d is now at 2.
        QCOMPARE(model.findName("d")->position, 2);
    }

    void steps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<TwipsRect>("before");
        QTest::addColumn<TwipsRect>("after");
        // Fields are left, top, width and height in twips. Each step moves or resizes by 80.
        const TwipsRect r{1000, 2000, 9000, 6000};
        QTest::addRow("move left") << int(WindowStep::MoveLeft) << r << TwipsRect{920, 2000, 9000, 6000};
        QTest::addRow("move down") << int(WindowStep::MoveDown) << r << TwipsRect{1000, 2080, 9000, 6000};
        QTest::addRow("grow west") << int(WindowStep::GrowWest) << r << TwipsRect{920, 2000, 9080, 6000};
        QTest::addRow("grow north") << int(WindowStep::GrowNorth) << r << TwipsRect{1000, 1920, 9000, 6080};
        // GrowEast adds 80 to the width only while it is below 21000: 20990 becomes 21070, while
        // 21000 stays as it is.
        QTest::addRow("grow east below limit") << int(WindowStep::GrowEast) << TwipsRect{0, 0, 20990, 6000}
                                               << TwipsRect{0, 0, 21070, 6000};
        QTest::addRow("grow east at limit") << int(WindowStep::GrowEast) << TwipsRect{0, 0, 21000, 6000}
                                            << TwipsRect{0, 0, 21000, 6000};
        // ShrinkEastWest takes 80 off the width only while it is above 6000: 6000 stays, while
        // 6010 becomes 5930.
        QTest::addRow("shrink at minimum width") << int(WindowStep::ShrinkEastWest) << TwipsRect{0, 0, 6000, 6000}
                                                 << TwipsRect{0, 0, 6000, 6000};
        QTest::addRow("shrink just above minimum") << int(WindowStep::ShrinkEastWest) << TwipsRect{0, 0, 6010, 6000}
                                                   << TwipsRect{0, 0, 5930, 6000};
        // The left edge moves right by 80 and the width shrinks by 80, so the right edge stays
        // put.
        QTest::addRow("shrink west-east") << int(WindowStep::ShrinkWestEast) << r << TwipsRect{1080, 2000, 8920, 6000};
        QTest::addRow("shrink north-south") << int(WindowStep::ShrinkNorthSouth) << r << TwipsRect{1000, 2080, 9000, 5920};
        // A height of 4000 is not shrunk any further by ShrinkSouthNorth.
        QTest::addRow("shrink south-north at minimum") << int(WindowStep::ShrinkSouthNorth)
                                                       << TwipsRect{0, 0, 9000, 4000} << TwipsRect{0, 0, 9000, 4000};
        // Stretching vertically sets top to 0 and height to the screen height less 800, so 14400 -
        // 800 = 13600. Left and width are untouched.
        QTest::addRow("stretch vertically") << int(WindowStep::StretchVertically) << r
                                            << TwipsRect{1000, 0, 9000, 14400 - 800};
        // Stretching horizontally sets left to 0 and width to the full screen width of 19200.
        QTest::addRow("stretch horizontally") << int(WindowStep::StretchHorizontally) << r
                                              << TwipsRect{0, 2000, 19200, 6000};
    }
    void steps()
    {
        QFETCH(int, step);
        QFETCH(TwipsRect, before);
        QFETCH(TwipsRect, after);
        // The screen size passed to applyStep is 19200 by 14400 twips, the bounds the stretch rows
        // reach.
        QCOMPARE(applyStep(WindowStep(step), before, 19200, 14400), after);
    }

    // Stored places and sizes are clamped to the screen: a window no larger than the screen,
    // and never out of reach.
    void restoredPlace_data()
    {
        // The stored values are qlonglong so that numbers beyond 32 bits can be fed in.
        QTest::addColumn<qlonglong>("left");
        QTest::addColumn<qlonglong>("top");
        QTest::addColumn<qlonglong>("width");
        QTest::addColumn<qlonglong>("height");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<TwipsRect>("rect");
        const QRect screen(0, 0, 19200, 14400);            // 1280 by 960
        const QRect rightScreen(28800, 0, 28800, 16200);   // 1920 by 1080 right of another
        const QList<QRect> none;
        QTest::addRow("as stored") << 1500LL << 1200LL << 9000LL << 6000LL << screen << none
                                   << TwipsRect{1500, 1200, 9000, 6000};
        // Width 1400 is below 1500, so the stored size is dropped as a whole and the current 9600
        // by 6000 is used. The stored place, 1580 and 0, is kept.
        QTest::addRow("a size below 1500 keeps the current") << 1580LL << 0LL << 1400LL << 9000LL << screen << none
                                                             << TwipsRect{1580, 0, 9600, 6000};
        // An oversized size is cut to the screen's 19200 by 14400.
        QTest::addRow("600000 square cut to the screen") << 0LL << 0LL << 600000LL << 600000LL << screen << none
                                                         << TwipsRect{0, 0, 19200, 14400};
        QTest::addRow("a size far beyond 32 bits") << 0LL << 0LL << 99999999999LL << 99999999999LL << screen
                                                   << none << TwipsRect{0, 0, 19200, 14400};
        // The right edge at 24000 lies past the screen, but the window is still partly on it, so
        // the place is kept.
        QTest::addRow("partly off the screen stays") << 15000LL << 12000LL << 9000LL << 6000LL << screen << none
                                                     << TwipsRect{15000, 12000, 9000, 6000};
        // A left beyond the screen is moved so the right edge meets the screen's right edge: 19200
        // - 9000 = 10200.
        QTest::addRow("a huge left comes back") << 999999999999LL << 1200LL << 9000LL << 6000LL << screen << none
                                                << TwipsRect{10200, 1200, 9000, 6000};
        // A negative place is clamped to 0, 0.
        QTest::addRow("far up and left comes back") << -50000LL << -50000LL << 9000LL << 6000LL << screen << none
                                                    << TwipsRect{0, 0, 9000, 6000};
        // A top of 20000 is brought back to 14400 - 6000 = 8400.
        QTest::addRow("below the foot comes back") << 300LL << 20000LL << 9000LL << 6000LL << screen << none
                                                   << TwipsRect{300, 8400, 9000, 6000};
        // The other screen spans 19200 to 48000 horizontally. A left of 30000 lies on it, so the
        // place stays.
        QTest::addRow("on another screen stays") << 30000LL << 1000LL << 9000LL << 6000LL << screen
                                                 << QList<QRect>{QRect(19200, 0, 28800, 16200)}
                                                 << TwipsRect{30000, 1000, 9000, 6000};
        // 60000 is beyond both screens, so the window is moved to the primary as for a huge left,
        // giving 10200.
        QTest::addRow("off every screen comes to the primary") << 60000LL << 1000LL << 9000LL << 6000LL << screen
                                                               << QList<QRect>{QRect(19200, 0, 28800, 16200)}
                                                               << TwipsRect{10200, 1000, 9000, 6000};
        // The primary screen starts at 28800, so a left of 0 is off it and is moved to its left
        // edge.
        QTest::addRow("left of a primary screen on the right") << 0LL << 0LL << 9000LL << 6000LL << rightScreen
                                                               << none << TwipsRect{28800, 0, 9000, 6000};
    }
    void restoredPlace()
    {
        QFETCH(qlonglong, left);
        QFETCH(qlonglong, top);
        QFETCH(qlonglong, width);
        QFETCH(qlonglong, height);
        QFETCH(QRect, screen);
        QFETCH(QList<QRect>, others);
        // The current rect, 9600 by 6000 at the origin, is what a rejected stored size falls back
        // to.
        QTEST(restoredReportRect({left, top, width, height}, TwipsRect{0, 0, 9600, 6000}, screen, others), "rect");
    }
};


MAILWICK_TEST_MAIN(ReportListTest)
#include "tst_reportlist.moc"
