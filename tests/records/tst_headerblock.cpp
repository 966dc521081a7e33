/*
 * Checks the header-block routines on message files written to one path, blocks/m.eml.
 * readHeaderBlock returns the lines before the first empty line, LF or CR LF. headerField and
 * setHeaderField read and replace one field inside such a block. replaceHeaderBlock writes the
 * file anew with the given block and the old body. setAlarm chains these three in the order an
 * editor uses them, so several tests run read, set and replace end to end. Further tests kill a
 * helper process during a rewrite and check that the file is always either old or wholly new.
 * Arrival-time formatting from the file's times is checked last.
 */
#include "TestEnvironment.h"
#include "records/ArrivalTime.h"
#include "records/HeaderBlock.h"
#include "records/MessageFields.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace mailwick;

namespace {

QByteArray fixture(const char *name)
{
    // RECORDS_DATA is a string-literal macro naming the fixture folder. A file that cannot be
    // opened yields an empty array.
    QFile file(QStringLiteral(RECORDS_DATA "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeMessage(const QByteArray &content)
{
    // Every call overwrites the same file, so each row starts from its own content.
    return test::writeTestFile(test::temporaryRoot() + QStringLiteral("/blocks/m.eml"), content);
}

using test::contentOf;

// What the alarm editor does when the user applies an alarm.
void setAlarm(const QString &path, qint16 mode, const QString &time, qint16 interval)
{
    QByteArray block = readHeaderBlock(path);
    block = setHeaderField(block, QLatin1String(headerName::AlarmMode), QString::number(mode));
    block = setHeaderField(block, QLatin1String(headerName::AlarmTime), time);
    // The interval is written only for mode 3. For other modes an interval line already in the
    // block stays as it was.
    if (mode == 3)
        block = setHeaderField(block, QLatin1String(headerName::AlarmInterval), QString::number(interval));
    // Each setHeaderField puts its field at the top, so the field set last ends up first:
    // Interval, then Time, then Mode.
    QVERIFY(replaceHeaderBlock(path, block));
}

QByteArray bodyOf(const QByteArray &content)
{
    // findHeaderEnd gives no value when there is no empty line; the body is then taken as empty
    // here.
    const auto end = findHeaderEnd(content);
    return end ? content.mid(end->bodyStart) : QByteArray();
}

} // namespace

class HeaderBlockTest : public QObject {
    Q_OBJECT
private slots:
    void readBlock_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("block");
        // The block keeps the line end of its last line but not the empty line. A later blank line
        // in the body does not matter, because the first empty line decides.
        QTest::addRow("LF") << QByteArray("A: 1\nB: 2\n\nbody\n\nmore\n") << QByteArray("A: 1\nB: 2\n");
        QTest::addRow("CR LF") << QByteArray("A: 1\r\nB: 2\r\n\r\nbody\r\n") << QByteArray("A: 1\r\nB: 2\r\n");
        QTest::addRow("no empty line") << QByteArray("A: 1\nB: 2\n") << QByteArray();
        // An empty first line makes the block empty, which reads the same as having no block.
        QTest::addRow("empty first line") << QByteArray("\nbody: x\n") << QByteArray();
        // The line holding a single blank is not empty, so the block runs on to the later "\n\n".
        QTest::addRow("line of blanks is no empty line")
            << QByteArray("A: 1\n \nB: 2\n\n") << QByteArray("A: 1\n \nB: 2\n");
        // A CR with no LF after it at the end of the file ends no line, so no empty line is found.
        QTest::addRow("lone CR ending the file is no empty line")
            << QByteArray("A: 1\r\nB: 2\r\n\r") << QByteArray();
    }
    void readBlock()
    {
        QFETCH(QByteArray, content);
        QTEST(readHeaderBlock(writeMessage(content)), "block");
    }

    void readBlockOfMissingFile()
    {
        QCOMPARE(readHeaderBlock(test::temporaryRoot() + QStringLiteral("/none.eml")), QByteArray());
    }

    void getField_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // The name matches in any letter case, and the value is trimmed of the surrounding blanks
        // and the CR.
        QTest::addRow("any letter case, trimmed")
            << QByteArray("x-alarm-time:   14:30  \r\n") << "X-Alarm-Time" << "14:30";
        QTest::addRow("first line wins") << QByteArray("A: 1\nA: 2\n") << "A" << "1";
        QTest::addRow("absent") << QByteArray("AB: 1\n") << "A" << "";
        // The name ends at the first colon; later colons belong to the value.
        QTest::addRow("name before the first colon") << QByteArray("A: b: c\n") << "A" << "b: c";
        // headerField accepts a value right after the colon, unlike the modern dialog rule in the
        // message-field tests.
        QTest::addRow("no blank after the colon keeps the value") << QByteArray("A:7\n") << "A" << "7";
        // A line starting with a blank continues the field before it, so " A: 2" is never matched
        // as A.
        QTest::addRow("continuation line is no field") << QByteArray("B: 1\n A: 2\n") << "A" << "";
        QTest::addRow("empty block") << QByteArray() << "A" << "";
    }
    void getField()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, name);
        QTEST(headerField(block, name), "value");
    }

    void setField_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("result");
        // The new line goes above every existing line and takes the block's line end.
        QTest::addRow("added at the top")
            << QByteArray("From: a\nTo: b\n") << "1" << QByteArray("X-Alarm-Mode: 1\nFrom: a\nTo: b\n");
        QTest::addRow("old line dropped, any letter case")
            << QByteArray("From: a\nx-alarm-MODE: 3\nTo: b\n") << "2"
            << QByteArray("X-Alarm-Mode: 2\nFrom: a\nTo: b\n");
        // After a dropped field, the lines that follow go with it while they start with a blank or
        // a tab, or lack a colon. That drops "\tmore: 4" and "continued", and stops at "To: b",
        // whose own " cont" stays.
        QTest::addRow("folded continuation dropped with its field")
            << QByteArray("X-Alarm-Mode: 3\n\tmore: 4\ncontinued\nTo: b\n cont\n") << "1"
            << QByteArray("X-Alarm-Mode: 1\nTo: b\n cont\n");
        // All old occurrences go, and one new line is added at the top.
        QTest::addRow("every occurrence dropped")
            << QByteArray("X-Alarm-Mode: 1\nA: x\nX-Alarm-Mode: 2\n") << "4"
            << QByteArray("X-Alarm-Mode: 4\nA: x\n");
        // The line end is taken from the block, so a CR LF block gets a CR LF field.
        QTest::addRow("CR LF kept") << QByteArray("From: a\r\nTo: b\r\n") << "1"
                                    << QByteArray("X-Alarm-Mode: 1\r\nFrom: a\r\nTo: b\r\n");
        // The colon-less "From " line is kept because it does not follow a dropped field.
        QTest::addRow("a line without colon at the top is kept")
            << QByteArray("From someone Tue\nA: 1\n") << "1" << QByteArray("X-Alarm-Mode: 1\nFrom someone Tue\nA: 1\n");
        // An empty block has no line end to copy, so LF is used.
        QTest::addRow("empty block") << QByteArray() << "3" << QByteArray("X-Alarm-Mode: 3\n");
        // Each line end in the value becomes one blank. "3\n\nevil: x" becomes "3  evil: x", so a
        // value can neither add a line nor end the block.
        QTest::addRow("line ends in the value become blanks")
            << QByteArray("A: 1\n") << "3\n\nevil: x" << QByteArray("X-Alarm-Mode: 3  evil: x\nA: 1\n");
    }
    void setField()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, value);
        QTEST(setHeaderField(block, QStringLiteral("X-Alarm-Mode"), value), "result");
    }

    // The alarm editor applied twice to a filtered message: each field once, at the top, the
    // body byte for byte as it was, the line ends as they were, and every reader agreeing.
    void alarmSetTwice_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("LF") << fixture("filtered.eml");
        QTest::addRow("CR LF") << QByteArray(fixture("filtered.eml")).replace("\n", "\r\n");
    }
    void alarmSetTwice()
    {
        QFETCH(QByteArray, content);
        const QString path = writeMessage(content);
        const QByteArray oldBlock = readHeaderBlock(path);
        // The file's line end style is detected so that the expected top can be built with the
        // same one.
        const QByteArrayView eol = content.contains("\r\n") ? "\r\n" : "\n";

        // Applying the alarm twice checks that the second pass replaces the first instead of
        // adding to it.
        setAlarm(path, 3, QStringLiteral("9:15:00 AM"), 30);
        setAlarm(path, 3, QStringLiteral("2:45:00 PM"), 10);

        const QByteArray now = contentOf(path);
        QCOMPARE(bodyOf(now), bodyOf(content));
        // The fields are in reverse order of setting, because each insertion goes to the top.
        const QByteArray expectedTop = "X-Alarm-Interval: 10" + eol.toByteArray()
            + "X-Alarm-Time: 2:45:00 PM" + eol.toByteArray() + "X-Alarm-Mode: 3" + eol.toByteArray();
        // The old block follows the new fields unchanged.
        QCOMPARE(readHeaderBlock(path), expectedTop + oldBlock);
        // Exactly three X-Alarm- occurrences show that nothing from the first pass survived.
        QCOMPARE(now.count("X-Alarm-"), 3);
        // An LF file gains no CR. In a CR LF file, every LF still has its CR.
        if (eol == "\n")
            QVERIFY(!now.contains('\r'));
        else
            QCOMPARE(now.count('\n'), now.count("\r\n"));

        // The list reader and headerField both see the values from the second pass.
        const ListFields list = readListFields(path);
        QCOMPARE(list.alarmMode, qint16(3));
        QCOMPARE(list.alarmTime, QStringLiteral("2:45:00 PM"));
        QCOMPARE(list.alarmInterval, qint16(10));
        QCOMPARE(headerField(readHeaderBlock(path), QStringLiteral("X-Alarm-Time")),
                 QStringLiteral("2:45:00 PM"));
    }

    // Without an empty line the whole old file becomes the body.
    void replaceWithoutEmptyLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The last line has no line end, so no empty line exists and readHeaderBlock returns
        // nothing.
        QTest::addRow("last line without line end") << QByteArray("From: a\r\nTo: b\r\nno body");
        // The trailing lone CR does not make an empty line.
        QTest::addRow("lone CR at the end") << QByteArray("From: a\r\nTo: b\r\n\r");
    }
    void replaceWithoutEmptyLine()
    {
        QFETCH(QByteArray, content);
        const QString path = writeMessage(content);
        QCOMPARE(readHeaderBlock(path), QByteArray());
        setAlarm(path, 1, QStringLiteral("8:00:00 AM"), 0);
        // Starting from an empty block, setHeaderField yields "X-Alarm-Time: …\nX-Alarm-Mode: 1\n"
        // (mode 1 adds no interval). The file's own CR LF line ends are used when writing,
        // followed by an empty CR LF line and the whole old content.
        QCOMPARE(contentOf(path), "X-Alarm-Time: 8:00:00 AM\r\nX-Alarm-Mode: 1\r\n\r\n" + content);
    }

    // CRs that end a block line do not reach an LF file: a line of CRs before its LF would
    // read as the empty line and turn the header lines after it into body.
    void replaceDropsCarriageReturnsAtLineEnds()
    {
        const QString path = writeMessage("From: a\n\nbody\n");
        // "X: 1\r\r\n" loses both CRs. The line "\r\r\n" holds only CRs and disappears, so "To: b"
        // stays in the header.
        QVERIFY(replaceHeaderBlock(path, "X: 1\r\r\n\r\r\nTo: b\n"));
        QCOMPARE(contentOf(path), QByteArray("X: 1\nTo: b\n\nbody\n"));
        // Reading "To" as the recipients proves the line was not pushed into the body.
        QCOMPARE(readListFields(path).recipients, QStringLiteral("b"));
    }

    // The file is replaced by a new one; what the report shows of it stays: the arrival
    // time (here an hour before now, as after a take-over long ago) and the permissions.
    void replaceKeepsArrivalTimeAndPermissions()
    {
        const QString path = writeMessage("A: 1\n\nbody");
        const QByteArray name = QFile::encodeName(path);
        // Access and modification times are both set one hour back, to whole seconds.
        const struct timespec anHourAgo = {::time(nullptr) - 3600, 0};
        const struct timespec times[2] = {anHourAgo, anHourAgo};
        QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        // The creation time reported for the file matches the time set, to the second.
        const QDateTime arrived = fileCreationTime(path);
        QCOMPARE(arrived.toSecsSinceEpoch(), qint64(anHourAgo.tv_sec));

        // A block without a final line end gets one, followed by the empty line.
        QVERIFY(replaceHeaderBlock(path, "B: 2\nA: 1"));
        QCOMPARE(contentOf(path), QByteArray("B: 2\nA: 1\n\nbody"));
        // "A: 1\n\nB: 2\n" comes out as "A: 1\nB: 2\n": the inner empty line is removed.
        QVERIFY(replaceHeaderBlock(path, "A: 1\n\nB: 2\n")); // an empty line would end the block
        QCOMPARE(contentOf(path), QByteArray("A: 1\nB: 2\n\nbody"));
        // After two rewrites, the arrival time and mode 0640 are those of the original file.
        QCOMPARE(fileCreationTime(path), arrived);
        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
        // Nothing is left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("m.eml")});
        // Replacing the block of a missing file fails and does not create the file.
        QVERIFY(!replaceHeaderBlock(test::temporaryRoot() + QStringLiteral("/none.eml"), "A: 1\n"));
        QVERIFY(!QFile::exists(test::temporaryRoot() + QStringLiteral("/none.eml")));
    }

    // A process killed at any moment of a rewrite leaves the old file or a new one whole.
    void killedRewriteLeavesOldOrNew()
    {
        // 24 MiB of bytes from a fixed-seed linear congruential step, identical on every run. Any
        // torn or shifted copy of the body changes its hash.
        QByteArray body;
        body.reserve(24 << 20);
        quint32 seed = 7;
        for (int i = 0; i < (24 << 20) / 4; ++i) {
            seed = seed * 1664525u + 1013904223u;
            body.append(reinterpret_cast<const char *>(&seed), 4);
        }
        const QByteArray original = "From: a@example.org\nSubject: big\n\n" + body;
        // In memory where possible: without a disk's flush the copying, the part a kill can
        // tear, takes most of each rewrite.
        QTemporaryDir memory(QStringLiteral("/dev/shm/mailwick-XXXXXX"));
        // When /dev/shm cannot be used, the ordinary test root is used instead.
        const QString folder = memory.isValid() ? memory.path() : test::temporaryRoot();
        const QString path = test::writeTestFile(folder + QStringLiteral("/killed/m.eml"), original);
        const QByteArray bodyHash = QCryptographicHash::hash(body, QCryptographicHash::Sha1);
        // Matches the block a finished rewrite leaves: the worker's time line (digits followed by
        // any number of "x"), mode 1, then the original two lines.
        const QRegularExpression rewritten(QStringLiteral(
            "^X-Alarm-Time: \\d+x*\nX-Alarm-Mode: 1\nFrom: a@example.org\nSubject: big\n$"));

        // Kills spread over the length of one rewrite, counted from the end of the last one.
        qint64 rewriteMs = 0;
        // The kills fall at 0/16, 1/16 … 15/16 of one measured rewrite.
        constexpr int kKills = 16;
        for (int k = 0; k < kKills; ++k) {
            QProcess worker;
            worker.start(QStringLiteral(REWRITE_WORKER), {path});
            QVERIFY(worker.waitForStarted());
            QElapsedTimer clock;
            // The first line from the worker starts the clock, and on the first kill the time
            // until the second line is taken as one rewrite's length. The delays count from the
            // second line. With rewriteMs = 800, kill 4 waits 800·4/16 = 200 ms.
            for (int done = 0; done < 2; ++done) {
                // A worker silent for 30 s fails the check, with its error output as the message.
                while (!worker.canReadLine())
                    QVERIFY2(worker.waitForReadyRead(30000), worker.readAllStandardError().constData());
                worker.readLine();
                if (done == 0)
                    clock.start();
                else if (k == 0)
                    rewriteMs = clock.elapsed();
            }
            // Kill 0 waits 0 ms, because k is 0 even though rewriteMs has just been measured.
            const int delayMs = int(rewriteMs * k / kKills);
            QTest::qWait(delayMs);
            worker.kill();
            QVERIFY(worker.waitForFinished());
            // CrashExit shows the process died from the kill, not from an exit of its own.
            QCOMPARE(worker.exitStatus(), QProcess::CrashExit); // killed mid-work, not failed

            const QByteArray now = contentOf(path);
            const auto end = findHeaderEnd(now);
            // Both the old file and any whole new one contain an empty line.
            QVERIFY2(end.has_value(), qPrintable(QStringLiteral("after %1 ms").arg(delayMs)));
            const QByteArray block = now.left(end->blockEnd);
            // The block is either the untouched original or a complete new one; only its first 200
            // bytes are shown on failure.
            QVERIFY2(now == original || rewritten.match(QString::fromLatin1(block)).hasMatch(),
                     block.left(200).constData());
            // The body's length and its hash match the original in both cases.
            QCOMPARE(now.size() - end->bodyStart, body.size());
            QCOMPARE(QCryptographicHash::hash(QByteArrayView(now).sliced(end->bodyStart),
                                              QCryptographicHash::Sha1),
                     bodyHash);
        }
    }

    void timeFormatWithoutZone_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // The zone letter "t" is removed together with the blank before it.
        QTest::addRow("zone at the end") << "HH:mm:ss t" << "HH:mm:ss";
        QTest::addRow("twelve-hour clock") << "h:mm:ss AP t" << "h:mm:ss AP";
        // Four "t" letters form one zone token, and the blank after it is removed.
        QTest::addRow("long zone in front") << "tttt HH:mm:ss" << "HH:mm:ss";
        // Of the two blanks around the "t", one stays, giving "H.mm ss".
        QTest::addRow("zone inside") << "H.mm t ss" << "H.mm ss";
        // The quoted "to" is literal text, so its "t" stays.
        QTest::addRow("quoted t stays") << "HH 'to' mm t" << "HH 'to' mm";
        QTest::addRow("no zone") << "HH:mm:ss" << "HH:mm:ss";
    }
    void timeFormatWithoutZone()
    {
        QFETCH(QString, format);
        QTEST(mailwick::timeFormatWithoutZone(format), "expected");
    }

    void arrivalTime()
    {
        // Two seconds of slack on each side cover clock steps between writing and reading.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        const QString path = test::writeTestFile(test::temporaryRoot() + QStringLiteral("/arrival/m.eml"), "A: 1\n\n");
        const QDateTime created = fileCreationTime(path);
        QVERIFY(created >= before && created <= QDateTime::currentDateTime().addSecs(2));
        // The reported time is local, not UTC.
        QCOMPARE(created.timeSpec(), Qt::LocalTime);
        QCOMPARE(mailwick::arrivalTime(path),
                 QLocale::system().toString(created.time(), longTimeFormatWithoutZone()));
        // The long format includes seconds.
        QVERIFY(mailwick::arrivalTime(path).contains(QString::number(created.time().second())));
        // A missing file gives an empty string.
        QCOMPARE(mailwick::arrivalTime(test::temporaryRoot() + QStringLiteral("/none.eml")), QString());
    }
};

MAILWICK_TEST_CORE_MAIN(HeaderBlockTest)
#include "tst_headerblock.moc"
