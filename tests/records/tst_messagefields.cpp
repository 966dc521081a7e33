/*
 * Checks the three field readers, which pick header lines by different rules. The modern dialog
 * reader takes the first match in any letter case, needs a blank after the colon, and falls back
 * to body lines. The list reader takes the last exact-case match anywhere in the file, body
 * included, and also reads the alarm fields. The history reader follows the list rule and adds Cc
 * lines to the recipients. All three share LineReader, which reads in bounded blocks from a
 * QIODevice or from a descriptor up to a given length, cutting overlong lines. Encoded-word
 * decoding after unfolding, the display cut at kShownFieldLimit, and UTF-8 or Latin-1 decoding are
 * checked across readers. Every message is written to the same fields/m.eml.
 */
#include "TestEnvironment.h"
#include "records/EncodedWords.h"
#include "records/LineReader.h"
#include "records/MessageFields.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace mailwick;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(RECORDS_DATA "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Taken by value, so replace changes only the copy.
QByteArray withCrLf(QByteArray lf)
{
    return lf.replace("\n", "\r\n");
}

// Truncate makes each call replace what the previous row wrote.
QString writeMessage(const QByteArray &content, const QString &name = QStringLiteral("m.eml"))
{
    const QString folder = test::temporaryRoot() + QStringLiteral("/fields/");
    QDir().mkpath(folder);
    const QString path = folder + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

// The two lines of the fixture's folded X-Face, compared only as stored text.
const char kFaceFirstLine[] =
    "$[XY^n+Edq_O&O3\\}IO&7J`Hia=OdI)n*/O)A3)55rjuCl.;FmGH,kcE7R!,'=aco7RmBvo";
// The leading blank is the folding indent, and it stays part of the face value.
const char kFaceSecondLine[] =
    " JmZ{gH'88wbL[/on`sAVx\\;Pk5dLRg#mrTe&W~-$#9Fo&}Jepq:[l^2s)a}b:4V1[2S1Ml1}i7";

} // namespace

class MessageFieldsTest : public QObject {
    Q_OBJECT
private slots:
    // A message as a mail filter saves it: an mbox "From " line, folded headers, a folded
    // X-Face, and a forwarded note in the body whose lines start like header lines.
    void filteredMessage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("LF") << fixture("filtered.eml");
        QTest::addRow("CR LF") << withCrLf(fixture("filtered.eml"));
    }
    void filteredMessage()
    {
        QFETCH(QByteArray, content);
        QVERIFY(!content.isEmpty());
        const QString path = writeMessage(content);

        const ModernDialogFields modern = readModernDialogFields(path);
        QCOMPARE(modern.sender, QStringLiteral("Alice Example <alice@example.org>"));
        QCOMPARE(modern.subject, QStringLiteral("Minutes of the caf\u00e9 meeting"));
        QCOMPARE(modern.recipients, QStringLiteral("Bob Example <bob@example.net>, Carol Example <carol@example.net>"));
        QCOMPARE(modern.date, QStringLiteral("Tue, 4 Mar 2025 09:14:58 +0100"));
        // The face keeps its line break and the indent of the next line, unlike other folded
        // fields, which are unfolded.
        QCOMPARE(modern.face,
                 QLatin1String(kFaceFirstLine) + QLatin1Char('\n') + QLatin1String(kFaceSecondLine));

        // These differ from the modern reading because the list rule takes the last matching line.
        // In this fixture, that line lies in the forwarded note in the body.
        const ListFields list = readListFields(path);
        QCOMPARE(list.sender, QStringLiteral("Eve Other <eve@example.com>"));
        QCOMPARE(list.subject, QStringLiteral("Re: agenda"));
        QCOMPARE(list.recipients, QStringLiteral("alice@example.org"));
        QCOMPARE(list.date, QStringLiteral("Mon, 3 Mar 2025 17:00:00 +0100"));
        // A message without alarm fields gives zeros and an empty time.
        QCOMPARE(list.alarmMode, qint16(0));
        QCOMPARE(list.alarmTime, QString());
        QCOMPARE(list.alarmInterval, qint16(0));

        const HistoryFields history = readHistoryFields(path);
        QCOMPARE(history.sender, QStringLiteral("Eve Other <eve@example.com>"));
        QCOMPARE(history.subject, QStringLiteral("Re: agenda"));
        // The history recipients are the To value followed by the Cc values, joined with ", ".
        QCOMPARE(history.recipients, QStringLiteral("alice@example.org, frank@example.com"));
        QCOMPARE(history.date, QStringLiteral("Mon, 3 Mar 2025 17:00:00 +0100"));
    }

    // The face read with its continuation lines decodes to the picture it was made from.
    void foldedFaceDecodes()
    {
        const QString uncompface = QStandardPaths::findExecutable(QStringLiteral("uncompface"));
        // The check is skipped where the tool is not installed.
        if (uncompface.isEmpty())
            MAILWICK_SKIP_MISSING("uncompface is not installed");
        const QString path = writeMessage(fixture("filtered.eml"));
        QProcess process;
        process.start(uncompface, {});
        QVERIFY(process.waitForStarted());
        // The face is sent as Latin-1 with a closing newline, and the tool's output is compared
        // with a stored dump.
        process.write(readModernDialogFields(path).face.toLatin1() + '\n');
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.readAllStandardOutput(), fixture("face-dump.txt"));
    }

    void modernRule_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("givenSender");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("face");
        QTest::addRow("first of two senders")
            << QByteArray("From: first@a.b\nFrom: second@a.b\n\nbody\n") << "" << "first@a.b" << "" << "";
        QTest::addRow("any letter case") << QByteArray("fROM: low@a.b\nsubject: hi\n\n") << ""
                                         << "low@a.b" << "hi" << "";
        QTest::addRow("request sender kept")
            << QByteArray("From: file@a.b\nSubject: s\n") << "given@a.b" << "given@a.b" << "s" << "";
        // Without a blank after the colon, the modern rule sees no field at all.
        QTest::addRow("no blank after colon is no field")
            << QByteArray("From:x@a.b\nSubject:s\n") << "" << "" << "" << "";
        // An empty value leaves the field unfilled, so the later line fills it.
        QTest::addRow("an empty value lets a later line fill")
            << QByteArray("From: \nFrom: later@a.b\n") << "" << "later@a.b" << "" << "";
        // Only the one blank after the colon is removed; "Subject:  two blanks \t" keeps " two
        // blanks \t".
        QTest::addRow("value kept as it stands")
            << QByteArray("Subject:  two blanks \t\n") << "" << "" << " two blanks \t" << "";
        // The header has no Subject, so the first matching body line is used.
        QTest::addRow("body line when the header lacks it")
            << QByteArray("To: t\n\nSubject: from the body\n") << "" << "" << "from the body" << "";
        // The face runs to the end of the file without a line end, and its tabs stay.
        QTest::addRow("face folded with tabs, at the end of the file")
            << QByteArray("X-Face: abc\n\tdef\n\tghi") << "" << "" << "" << "abc\n\tdef\n\tghi";
        QTest::addRow("face without folding")
            << QByteArray("X-Face: abc\nFrom: f\n") << "" << "f" << "" << "abc";
        // "x-face" matches in any case, its " two" continuation is kept, and the second face is
        // ignored.
        QTest::addRow("only the first face counts")
            << QByteArray("x-face: one\n two\nX-Face: other\n") << "" << "" << "" << "one\n two";
        QTest::addRow("folded sender is unfolded")
            << QByteArray("From: Ann\n <ann@a.b>\n") << "" << "Ann <ann@a.b>" << "" << "";
        // "one\r\n\ttwo\r\n three" becomes "one\ttwo three", and the face line after it is still
        // recognised.
        QTest::addRow("folded with a tab, CR LF, the face after it")
            << QByteArray("Subject: one\r\n\ttwo\r\n three\r\nX-Face: f\r\n") << "" << "" << "one\ttwo three" << "f";
        // The second From is ignored because the first, with its continuation, already filled the
        // sender.
        QTest::addRow("a folded field that was filled stays")
            << QByteArray("From: a\n b\nFrom: c\n d\n") << "" << "a b" << "" << "";
        // The empty line ends the header, so " body" is not a continuation of the subject.
        QTest::addRow("a blank line ends the folding")
            << QByteArray("Subject: s\n\n body\n") << "" << "" << "s" << "";
        QTest::addRow("no line end at all") << QByteArray("Subject: only") << "" << "" << "only" << "";
    }
    void modernRule()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, givenSender);
        ModernDialogFields given;
        given.sender = givenSender;
        // A sender given by the request takes precedence over the file's From.
        const ModernDialogFields fields = readModernDialogFields(writeMessage(content), given);
        QTEST(fields.sender, "sender");
        QTEST(fields.subject, "subject");
        QTEST(fields.face, "face");
    }

    void modernRuleWithoutFile()
    {
        ModernDialogFields given;
        given.sender = QStringLiteral("kept");
        const QString missing = test::temporaryRoot() + QStringLiteral("/nothing.eml");
        const ModernDialogFields fields = readModernDialogFields(missing, given);
        QCOMPARE(fields.sender, QStringLiteral("kept"));
        QVERIFY(fields.subject.isEmpty());
        // A request path with a trailing blank still names the file.
        const QString path = writeMessage("Subject: s\n");
        // The trailing blank is dropped before the file is opened.
        QCOMPARE(readModernDialogFields(path + QLatin1Char(' ')).subject, QStringLiteral("s"));
    }

    void listRule_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("interval");
        // The list rule reads past the empty line, so the body's From wins.
        QTest::addRow("last of two senders")
            << QByteArray("From: first@a.b\n\nFrom: second@a.b\n") << "second@a.b" << 0 << "" << 0;
        // Lower-case names are ignored by the list rule.
        QTest::addRow("exact letter case only")
            << QByteArray("from: low@a.b\nx-alarm-mode: 3\n") << "" << 0 << "" << 0;
        QTest::addRow("alarm fields")
            << QByteArray("X-Alarm-Interval: 15\nX-Alarm-Time: 14:30\nX-Alarm-Mode: 3\n\nb\n")
            << "" << 3 << "14:30" << 15;
        QTest::addRow("the later alarm mode wins")
            << QByteArray("X-Alarm-Mode: 3\nX-Alarm-Mode: 1\n") << "" << 1 << "" << 0;
        // A value that is not a number leaves the mode at 0.
        QTest::addRow("a mode that is no number leaves 0")
            << QByteArray("X-Alarm-Mode: soon\n") << "" << 0 << "" << 0;
        // 70000 exceeds the 16-bit maximum of 32767, so the conversion fails and the earlier 2
        // stays.
        QTest::addRow("a mode that does not convert keeps the earlier one")
            << QByteArray("X-Alarm-Mode: 2\nX-Alarm-Mode: 70000\n") << "" << 2 << "" << 0;
        // "  4 " is trimmed to 4, and "-2.5" is truncated toward zero to -2.
        QTest::addRow("blanks, sign and fraction")
            << QByteArray("X-Alarm-Mode:  4 \nX-Alarm-Interval: -2.5\n") << "" << 4 << "" << -2;
        // 32767 fits in 16 bits. 32768 does not, so the earlier value is kept.
        QTest::addRow("interval at the 16-bit edge")
            << QByteArray("X-Alarm-Interval: 32767\nX-Alarm-Interval: 32768\n") << "" << 0 << "" << 32767;
        QTest::addRow("CR LF") << QByteArray("From: a@b.c\r\nX-Alarm-Time: 9:05 AM\r\n\r\n") << "a@b.c"
                               << 0 << "9:05 AM" << 0;
        QTest::addRow("folded sender") << QByteArray("From: Ann\r\n <ann@a.b>\r\nX-Alarm-Mode: 1\r\n")
                                       << "Ann <ann@a.b>" << 1 << "" << 0;
        // A tab indent is kept as a tab when the line is unfolded at the end of the file.
        QTest::addRow("folded sender at the end of the file")
            << QByteArray("X-Alarm-Mode: 2\nFrom: Ann\n\t<ann@a.b>") << "Ann\t<ann@a.b>" << 2 << "" << 0;
    }
    void listRule()
    {
        QFETCH(QByteArray, content);
        const QString path = writeMessage(content);
        const ListFields fields = readListFields(path);
        QTEST(fields.sender, "sender");
        QTEST(int(fields.alarmMode), "mode");
        QTEST(fields.alarmTime, "time");
        QTEST(int(fields.alarmInterval), "interval");
        // The report reads the file it has open, as far as the size it found.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const ListFields fromDescriptor = readListFields(fd, content.size());
        ::close(fd);
        QCOMPARE(fromDescriptor.sender, fields.sender);
        QCOMPARE(fromDescriptor.subject, fields.subject);
        QCOMPARE(fromDescriptor.recipients, fields.recipients);
        QCOMPARE(fromDescriptor.date, fields.date);
        QCOMPARE(fromDescriptor.alarmTime, fields.alarmTime);
        QCOMPARE(fromDescriptor.alarmMode, fields.alarmMode);
        QCOMPARE(fromDescriptor.alarmInterval, fields.alarmInterval);
    }

    // What a file holds beyond the size the reader was given (written after it asked) is not
    // read: the fields belong to the file as its identity describes it. Less than the size
    // (cut short meanwhile) ends the reading where the file ends.
    void descriptorReadToTheSizeGiven_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("sender");
        QTest::addRow("all of it") << qint64(50) << "second" << "Ann <a@b.c>";
        // Stopping at 15 bytes, only the first subject line is read.
        QTest::addRow("up to the second subject") << qint64(15) << "first" << "";
        QTest::addRow("before the sender's folded line") << qint64(41) << "second" << "Ann";
        // A size past the end stops reading where the file ends.
        QTest::addRow("more than there is") << qint64(1000) << "second" << "Ann <a@b.c>";
        // With size 0, nothing is read.
        QTest::addRow("nothing") << qint64(0) << "" << "";
    }
    void descriptorReadToTheSizeGiven()
    {
        QFETCH(qint64, size);
        const QByteArray content = "Subject: first\nSubject: second\nFrom: Ann\n <a@b.c>\n";
        const QString path = writeMessage(content);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const ListFields fields = readListFields(fd, size);
        ::close(fd);
        QTEST(fields.subject, "subject");
        QTEST(fields.sender, "sender");
    }

    void historyRule_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("date");
        // A Cc line in any letter case appends ", " and its value to the recipients.
        QTest::addRow("lower-case cc extends the recipients")
            << QByteArray("To: a\ncc: x\n") << "" << "a, x" << "";
        // A Cc value made only of blanks adds nothing, not even the separator.
        QTest::addRow("blank cc adds nothing") << QByteArray("To: a\nCC:    \n") << "" << "a" << "";
        // The value " y " keeps its blanks, so ", " plus " y " gives "a,  y ".
        QTest::addRow("cc value kept untrimmed") << QByteArray("To: a\nCc:  y \n") << "" << "a,  y " << "";
        // A later To replaces the whole recipient text, including the Cc already added.
        QTest::addRow("a later To replaces the cc") << QByteArray("To: a\nCC: x\nTo: b\n") << "" << "b"
                                                    << "";
        QTest::addRow("body sender overrides")
            << QByteArray("From: head\n\nFrom: body\n") << "body" << "" << "";
        // From, To and Date are matched in exact case only.
        QTest::addRow("exact case for the others")
            << QByteArray("from: f\nto: t\ndate: d\n") << "" << "" << "";
        QTest::addRow("date") << QByteArray("Date: today\r\n") << "" << "" << "today";
        // Each folded value is unfolded before joining: "a, b", then ", " and "x,\ty".
        QTest::addRow("folded recipients and cc")
            << QByteArray("To: a,\n b\nCc: x,\n\ty\nFrom: f\n g\n") << "f g" << "a, b, x,\ty" << "";
    }
    void historyRule()
    {
        QFETCH(QByteArray, content);
        const HistoryFields fields = readHistoryFields(writeMessage(content));
        QTEST(fields.sender, "sender");
        QTEST(fields.recipients, "recipients");
        QTEST(fields.date, "date");
    }

    // Mail programs fold every encoded sender or subject longer than a line: unfolded first,
    // the encoded words then decode to the whole text in every reading.
    void foldedEncodedWordsDecodeWhole()
    {
        // Each field is split into encoded words across folded lines. Only after unfolding do they
        // decode to the whole text.
        const QByteArray content =
            "From: =?UTF-8?B?0JDQu9C10LrRgdCw0L3QtNGA0LAg0JrQvtC90YHRgtCw0L0=?=\n"
            " =?UTF-8?B?0YLQuNC90L7QstC90LAg0KDQvtC20LTQtdGB0YLQstC10L3RgdC60LDRjw==?=\n"
            " <alexandra@example.org>\n"
            "Subject: =?UTF-8?B?16nXnNeV150g15zXm9eV15zXnQ==?=\n"
            "\t=?UTF-8?B?INee15Qg16nXnNeV157Xmi4=?=\n"
            "\n";
        const QString path = writeMessage(content);
        const QString sender = QStringLiteral("\u0410\u043b\u0435\u043a\u0441\u0430\u043d\u0434\u0440\u0430 "
                                              "\u041a\u043e\u043d\u0441\u0442\u0430\u043d\u0442\u0438\u043d\u043e\u0432\u043d\u0430 "
                                              "\u0420\u043e\u0436\u0434\u0435\u0441\u0442\u0432\u0435\u043d\u0441\u043a\u0430\u044f "
                                              "<alexandra@example.org>");
        const QString subject = QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05dc\u05db\u05d5\u05dc\u05dd \u05de\u05d4 \u05e9\u05dc\u05d5\u05de\u05da.");
        // Every reader must unfold the same way, or the decoded sender and subject would differ.
        QCOMPARE(decodeEncodedWords(readModernDialogFields(path).sender), sender);
        QCOMPARE(decodeEncodedWords(readModernDialogFields(path).subject), subject);
        QCOMPARE(decodeEncodedWords(readListFields(path).sender), sender);
        QCOMPARE(decodeEncodedWords(readListFields(path).subject), subject);
        QCOMPARE(decodeEncodedWords(readHistoryFields(path).sender), sender);
        QCOMPARE(decodeEncodedWords(readHistoryFields(path).subject), subject);
    }

    // Fields read for a row are cut to what a row can show; the file keeps the whole text.
    // A cut never splits a UTF-8 sequence, which would turn the text to Latin-1.
    void longFieldsCutForDisplay_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("shown");
        // 2 MiB of one letter, far above the display limit.
        const QByteArray two = QByteArray(2 * 1024 * 1024, 'x');
        QTest::addRow("2 MB") << two << QString(kShownFieldLimit, QLatin1Char('x'));
        QTest::addRow("exactly the limit") << QByteArray(kShownFieldLimit, 'y')
                                           << QString(kShownFieldLimit, QLatin1Char('y'));
        // 1999 bytes of "a", then "é" (two bytes) across the limit.
        QTest::addRow("a sequence across the limit stays whole")
            << QByteArray(kShownFieldLimit - 1, 'a') + QByteArray("\xc3\xa9tail") + two
            << QString(kShownFieldLimit - 1, QLatin1Char('a'));
        // Here "é" ends exactly at the limit, so it is kept and decoded as UTF-8.
        QTest::addRow("a sequence before the limit is kept")
            << QByteArray(kShownFieldLimit - 2, 'a') + QByteArray("\xc3\xa9") + two
            << QString(kShownFieldLimit - 2, QLatin1Char('a')) + QChar(0xE9);
    }
    void longFieldsCutForDisplay()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        const QByteArray content = "From: " + value + "\nSubject: " + value + "\nTo: " + value + "\nCC: " + value
                                   + "\nDate: " + value + "\n\nBody\n";
        const QString path = writeMessage(content);
        const ListFields list = readListFields(path);
        // Sender, subject, recipients and date are all cut the same way.
        for (const QString &field : {list.sender, list.subject, list.recipients, list.date})
            QCOMPARE(field, shown);
        const HistoryFields history = readHistoryFields(path);
        QCOMPARE(history.subject, shown);
        // The history recipients join To and CC values, yet stay within the limit. Their start is
        // checked on the first kShownFieldLimit − 2 characters of the To value.
        QVERIFY(history.recipients.size() <= kShownFieldLimit);
        QVERIFY(history.recipients.startsWith(shown.left(kShownFieldLimit - 2)));
        // Reading never changes the file.
        QCOMPARE(test::contentOf(path), content);
    }

    void missingFileGivesNothing()
    {
        const QString missing = test::temporaryRoot() + QStringLiteral("/missing.eml");
        const ListFields list = readListFields(missing);
        // A missing file gives empty text and alarm mode 0.
        QVERIFY(list.sender.isEmpty() && list.alarmMode == 0);
        QVERIFY(readHistoryFields(missing).sender.isEmpty());
    }

    void textDecoding_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("subject");
        // Valid UTF-8 is decoded as UTF-8.
        QTest::addRow("UTF-8") << QByteArray("Subject: Caf\xc3\xa9\n") << QStringLiteral("Caf\u00e9");
        // A lone 0xE9 is not valid UTF-8, so the line is read as Latin-1.
        QTest::addRow("Latin-1") << QByteArray("Subject: Caf\xe9\n") << QStringLiteral("Caf\u00e9");
        // "\xc3\x28" is not valid UTF-8, so each byte is mapped as Latin-1, giving "Ã(".
        QTest::addRow("bytes that are no UTF-8")
            << QByteArray("Subject: \xc3\x28\n") << QStringLiteral("\u00c3(");
    }
    void textDecoding()
    {
        QFETCH(QByteArray, content);
        const QString path = writeMessage(content);
        QTEST(readListFields(path).subject, "subject");
        QTEST(readModernDialogFields(path).subject, "subject");
    }

    // A line over the limit comes back cut, and what follows its line end is the next line,
    // at every block size.
    void lineReaderCutsLongLines()
    {
        // With a 12-byte limit, "Subject: 0123456789" comes back as "Subject: 012", and the rest
        // up to its LF is skipped. "To: b\r\n" loses its CR. "longlonglong" is exactly 12 bytes,
        // so it is not cut and is returned without a line end.
        const QByteArray content = "Subject: 0123456789\nTo: b\r\nlonglonglong";
        // Block sizes 1 to 9 move the block boundaries inside and across every line.
        for (qsizetype blockSize = 1; blockSize <= 9; ++blockSize) {
            QBuffer buffer;
            buffer.setData(content);
            buffer.open(QIODevice::ReadOnly);
            LineReader reader(buffer, blockSize, 12);
            QList<QByteArray> lines;
            QList<bool> cut;
            QByteArrayView line;
            while (reader.next(line)) {
                lines.append(line.toByteArray());
                cut.append(reader.lineWasCut());
            }
            QCOMPARE(lines, (QList<QByteArray>{"Subject: 012", "To: b", "longlonglong"}));
            QCOMPARE(cut, (QList<bool>{true, false, false}));
        }
    }

    // A gigabyte without a line end (a sparse file) is read in bounded memory.
    void hugeFileWithoutLineEnds()
    {
        // resize extends the file to 1 GiB without writing data, so most of it is one long line
        // with no line end.
        const QString path = test::temporaryRoot() + QStringLiteral("/huge/no-line-ends.msg");
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Subject: first\n");
            QVERIFY(file.resize(qint64(1) << 30));
        }
        // ru_maxrss is the peak resident size, in kilobytes on Linux.
        const auto peakKb = [] {
            struct rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            return qint64(usage.ru_maxrss);
        };
        const qint64 before = peakKb();
        QCOMPARE(readListFields(path).subject, QStringLiteral("first"));
        QCOMPARE(readModernDialogFields(path).subject, QStringLiteral("first"));
        // Peak growth must stay below 64 MiB while both readers scan the file.
        QVERIFY2(peakKb() - before < 64 * 1024, qPrintable(QString::number(peakKb() - before)));
        QFile::remove(path);
    }

    // Every block size cuts lines and CR LF pairs at other places; the lines stay the same.
    void lineReaderAcrossBlocks()
    {
        // Each lineEnd is the offset after the line's terminator: "From: a\r\n" ends at 9, "\r\n"
        // at 11, the 21-byte line plus LF at 33, "x\r\n" at 36, "\n" at 37 and "last\r" at 42.
        const QByteArray content = "From: a\r\n\r\nlong line without end\nx\r\n\nlast\r";
        // A lone CR at the end of the input ends the "last" line, and the CR is not part of the
        // line.
        const QList<QByteArray> expected{"From: a", "", "long line without end", "x", "", "last"};
        for (qsizetype blockSize = 1; blockSize <= 9; ++blockSize) {
            QBuffer buffer;
            buffer.setData(content);
            buffer.open(QIODevice::ReadOnly);
            LineReader reader(buffer, blockSize);
            QList<QByteArray> lines;
            QList<qint64> ends;
            QByteArrayView line;
            while (reader.next(line)) {
                lines.append(line.toByteArray());
                ends.append(reader.lineEnd());
            }
            QCOMPARE(lines, expected);
            QCOMPARE(ends, (QList<qint64>{9, 11, 33, 36, 37, 42}));
        }
        // The same straight from a descriptor, lines cut at the limit, nothing read beyond the
        // length given.
        const QByteArray withCut = "From: a\r\n\r\nlong line without end\nx\r\n\nSubject: 0123456789\nTo: b\r\nlast\r";
        // The bytes after withCut must never be read, because the reader is given withCut's length
        // only.
        const QString path = writeMessage(withCut + "\nFrom: beyond\n");
        for (qsizetype blockSize = 1; blockSize <= 9; ++blockSize) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            // The length stops the reader right after the final CR, before the LF that follows in
            // the file, and the line still reads as "last".
            LineReader reader(fd, withCut.size(), blockSize, 12);
            QList<QByteArray> lines;
            QByteArrayView line;
            while (reader.next(line))
                lines.append(line.toByteArray());
            ::close(fd);
            // "long line without end" and "Subject: 0123456789" are both cut to 12 bytes.
            QCOMPARE(lines, (QList<QByteArray>{"From: a", "", "long line wi", "x", "", "Subject: 012", "To: b", "last"}));
        }
    }
};

MAILWICK_TEST_CORE_MAIN(MessageFieldsTest)
#include "tst_messagefields.moc"
