/*
 * Tests the mail history ticker: the summary text built from one message file, the choice and
 * order of message files in a folder, the two-panel HistoryTicker model, its speed limits, the
 * parsing of stored window edges, and the scrollF window, both offscreen and as the real program
 * under X. The pure functions are checked by direct calls and data tables. The ticker is driven by
 * explicit tick calls through rounds(), so the tests count moves instead of waiting on timers. The
 * window tests set its public folder and openedAt fields before show(), then call scrollPanelA and
 * scrollPanelB themselves.
 */
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "records/Folders.h"
#include "settings/Settings.h"
#include "ticker/HistoryTicker.h"
#include "ticker/scrollF.h"
#include "windows/Twips.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <optional>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Passed as the time text to historySummary, so every expected header line reads
// "-=-=-=-WHEN-=-=-=-".
const QString kWhen = QStringLiteral("WHEN");

// Builds the expected layout: the marker line, then Subject, From, Date and To lines in that
// order, a blank line, and the excerpt followed by one more newline. For example, summary("Hi",
// "", "", "", "") gives "-=-=-=-WHEN-=-=-=-\nSubject: Hi\nFrom: \nDate: \nTo: \n\n\n".
QString summary(const QString &subject, const QString &from, const QString &date,
                const QString &to, const QString &excerpt)
{
    // The multi-argument arg() fills %1 to %5 in a single pass, so a subject that itself contains
    // "%2" is not substituted a second time.
    return QStringLiteral("-=-=-=-WHEN-=-=-=-\nSubject: %1\nFrom: %2\nDate: %3\nTo: %4\n\n%5\n")
        .arg(subject, from, date, to, excerpt);
}

// Both timers fire once a round, A first, as two timers of the same interval do.
void rounds(HistoryTicker &ticker, int count)
{
    for (int i = 0; i < count; ++i) {
        // A ticks before B within a round, so the round counts asserted below assume this order.
        ticker.tick(HistoryTicker::A);
        ticker.tick(HistoryTicker::B);
    }
}

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before every test slot, so stored window edges and message files never
    // carry from one test into the next.
    void init() { clearSettingsAndData(); }

    // The rows cover these cases: CR LF line ends, case-insensitive header names, an empty CC
    // line, a From line in the body that overrides the header, a file with no blank line, encoded
    // words, the 140-character cut, and a body that is not UTF-8.
    void summaryOfOneFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // The blank line and the whitespace-only line after the header are skipped before the
        // excerpt starts, and each CR is dropped.
        QTest::addRow("all fields, CR LF, blank lines before the body")
            << QByteArray("From: Ann <ann@x.org>\r\nTo: bob@x.org\r\nSubject: Hi\r\nDate: Mon, 7 Dec 2026\r\n"
                          "\r\n\r\n  \r\nFirst line\r\nSecond\r\n")
            << summary("Hi", "Ann <ann@x.org>", "Mon, 7 Dec 2026", "bob@x.org", "First line\nSecond\n");
        // The CC address is appended to the To field after ", ".
        QTest::addRow("lower-case cc joins the recipients")
            << QByteArray("To: a@x.org\ncc: x@y.org\n\nbody") << summary("", "", "", "a@x.org, x@y.org", "body");
        QTest::addRow("blank CC adds nothing")
            << QByteArray("To: a@x.org\nCC:    \n\nbody") << summary("", "", "", "a@x.org", "body");
        // The body's From line replaces the header's From and also stays in the excerpt.
        QTest::addRow("a body From line wins")
            << QByteArray("From: ann@x.org\n\nquoted:\nFrom: eve@y.org\n")
            << summary("", "eve@y.org", "", "", "quoted:\nFrom: eve@y.org\n");
        QTest::addRow("no empty line, no excerpt")
            << QByteArray("From: ann@x.org\nSubject: Hi") << summary("Hi", "ann@x.org", "", "", "");
        QTest::addRow("encoded words shown decoded")
            << QByteArray("Subject: =?UTF-8?B?SGVsbG8g4pyT?=\nFrom: =?iso-8859-1?Q?J=F6rg?= <j@x.org>\n\n")
            << summary(QStringLiteral("Hello \u2713"), QStringLiteral("J\u00f6rg <j@x.org>"), "", "", "");
        QTest::addRow("excerpt cut at 140 characters")
            << (QByteArray("Subject: Long\n\n") + QByteArray(200, 'b'))
            << summary("Long", "", "", "", QString(140, QLatin1Char('b')));
        // 139 'c' then a four-byte UTF-8 character, which takes two UTF-16 units at positions 139
        // and 140; a cut at 140 would split it, so the excerpt stops at 139.
        QTest::addRow("cut does not split a character")
            << (QByteArray("\n") + QByteArray(139, 'c') + QByteArray("\xf0\x9f\x98\x80") + QByteArray(300, 'd'))
            << summary("", "", "", "", QString(139, QLatin1Char('c')));
        // Bytes that are not valid UTF-8 are shown as Latin-1 characters.
        QTest::addRow("8-bit body")
            << QByteArray("\n\nGr\xfc\xdf" "e") << summary("", "", "", "", QStringLiteral("Gr\u00fc\u00dfe"));
    }
    void summaryOfOneFile()
    {
        QFETCH(QByteArray, content);
        const QString path = writeTestFile(temporaryRoot() + QStringLiteral("/one/message_1.msg"), content);
        // QTEST compares the result with the "expected" column of the current row.
        QTEST(historySummary(path, kWhen), "expected");
    }

    // A file that cannot be read still yields the full layout, with every field empty, rather than
    // an error.
    void unreadableFileGivesEmptyFields()
    {
        QCOMPARE(historySummary(temporaryRoot() + QStringLiteral("/nowhere.msg"), kWhen),
                 summary("", "", "", "", ""));
    }

    // Only .msg files count, in any letter case, so message_4.eml and the directory named
    // folder.msg are left out. The order is reverse by name, ignoring case, which puts Message_3
    // ahead of message_2.
    void folderNewestNameFirstEachSummaryOwnFields()
    {
        const QString folder = messagesFolder();
        writeTestFile(folder + QStringLiteral("message_1.msg"), "Subject: one\nDate: Mon\n\n");
        writeTestFile(folder + QStringLiteral("message_2.MSG"), "Subject: two\n\n");
        writeTestFile(folder + QStringLiteral("Message_3.msg"), "Subject: three\nDate: Wed\n\n");
        writeTestFile(folder + QStringLiteral("message_4.eml"), "Subject: four\n\n");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("folder.msg")));

        QCOMPARE(historyFiles(folder), QStringList({folder + QStringLiteral("Message_3.msg"),
                                                    folder + QStringLiteral("message_2.MSG"),
                                                    folder + QStringLiteral("message_1.msg")}));
        const QDateTime opened(QDate(2026, 12, 7), QTime(9, 30, 15));
        const QString when = generalDate(opened);
        // Minute 30 is the only source of "30" (the day is 7, the month 12, the seconds 15 and the
        // year 2026), so this checks that the general date format includes minutes.
        QVERIFY(when.contains(QStringLiteral("30")));
        // Every summary carries generalDate(opened) as its marker, as the loop at the end
        // verifies.
        const QStringList summaries = historySummaries(folder, opened);
        QCOMPARE(summaries.size(), 3);
        // A file without a Date line shows none, whatever the file before it held.
        QVERIFY(summaries[0].contains(QStringLiteral("Date: Wed\n")));
        QVERIFY(summaries[1].contains(QStringLiteral("Subject: two\n")));
        QVERIFY(summaries[1].contains(QStringLiteral("\nDate: \n")));
        QVERIFY(summaries[2].contains(QStringLiteral("Date: Mon\n")));
        for (const QString &s : summaries)
            QVERIFY(s.startsWith(QStringLiteral("-=-=-=-") + when + QStringLiteral("-=-=-=-\n")));
    }

    // Each text is asked for only as its panel jumps below the other one to bring it into
    // view, in list order, wrapping to the first.
    void textsAreAskedForAsTheyComeIntoView()
    {
        // This start overload takes a count and a callback, so texts are produced lazily. Indices
        // are zero-based, while the produced labels count from s1.
        HistoryTicker ticker;
        QList<qsizetype> asked;
        ticker.start(3, [&asked](qsizetype index) {
            asked << index;
            return QStringLiteral("s%1").arg(index + 1);
        });
        QVERIFY(asked.isEmpty());
        // After 80 rounds nothing has been asked yet; the 81st round asks for index 0, which
        // appears on panel A.
        rounds(ticker, 80);
        QVERIFY(asked.isEmpty());
        rounds(ticker, 1);
        QCOMPARE(asked, QList<qsizetype>({0}));
        QCOMPARE(ticker.panelText(HistoryTicker::A), QStringLiteral("s1"));
        // 241 more rounds make 322 in all. That covers two jumps per panel, so index 0 is asked a
        // second time, for panel B.
        rounds(ticker, 241);
        QCOMPARE(asked, QList<qsizetype>({0, 1, 2, 0}));
        QCOMPARE(ticker.panelText(HistoryTicker::B), QStringLiteral("s1"));
    }

    // The window reads the names when it opens and each file as its summary comes up: the
    // same summaries in the same order as reading them all at once, and a file added after
    // opening never appears.
    void windowShowsTheFilesListedAtOpeningInOrder()
    {
        const QString folder = messagesFolder();
        writeTestFile(folder + QStringLiteral("message_1.msg"), "Subject: one\nFrom: a@x.org\n\nfirst body");
        writeTestFile(folder + QStringLiteral("message_2.msg"), "Subject: two\nTo: b@x.org\ncc: c@x.org\n\nsecond");
        writeTestFile(folder + QStringLiteral("Message_3.MSG"), "Subject: three\nDate: Wed\n\n\n  third");
        const QDateTime opened(QDate(2026, 12, 7), QTime(9, 30, 15));
        const QStringList expected = historySummaries(folder, opened);
        QCOMPARE(expected.size(), 3);

        // The QPointer turns null once the window is deleted after close, which the last check of
        // this test waits for.
        QPointer<scrollF> w = new scrollF;
        w->folder = folder;
        w->openedAt = opened;
        w->show();
        // This file is written after show(), and the count stays 3, so the name list was fixed
        // when the window opened.
        writeTestFile(folder + QStringLiteral("message_4.msg"), "Subject: late\n\nadded after opening");
        QCOMPARE(w->ticker().count(), 3);

        QStringList shown;
        // Each change of a label's text is recorded as one summary shown.
        QString last[2] = {label(w, "podlogaA")->text(), label(w, "podlogaB")->text()};
        // The loop stops after four changes (three summaries plus the wrap back to the first); 4 *
        // 161 rounds bounds it in case that never happens.
        for (int round = 0; round < 4 * 161 && shown.size() < 4; ++round) {
            w->scrollPanelA();
            w->scrollPanelB();
            for (const char *name : {"podlogaA", "podlogaB"}) {
                // "podloga" has seven letters, so index 7 is the panel letter.
                const int panel = name[7] == 'A' ? 0 : 1;
                if (label(w, name)->text() != last[panel]) {
                    last[panel] = label(w, name)->text();
                    shown << last[panel];
                }
            }
        }
        QCOMPARE(shown, expected + QStringList{expected.first()});
        w->close();
        QTRY_VERIFY(!w);
    }

    void panelsFollowEachOtherAndWrapToItemOne()
    {
        HistoryTicker ticker;
        // Before any tick, A is blank and B shows "~ history ~"; both timers run at 100.
        ticker.start({QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")});
        QCOMPARE(ticker.panelText(HistoryTicker::A), QString());
        QCOMPARE(ticker.panelText(HistoryTicker::B), QStringLiteral("~ history ~"));
        QVERIFY(ticker.ticking(HistoryTicker::A) && ticker.ticking(HistoryTicker::B));
        QCOMPARE(ticker.interval(), 100);

        // Each new text appears as its panel jumps below the other one.
        QStringList shown;
        QString last[2] = {ticker.panelText(0), ticker.panelText(1)};
        for (int round = 1; round <= 322; ++round) {
            rounds(ticker, 1);
            for (int panel : {0, 1}) {
                if (ticker.panelText(panel) != last[panel]) {
                    last[panel] = ticker.panelText(panel);
                    shown << QStringLiteral("%1:%2@%3").arg(panel).arg(last[panel]).arg(round);
                    // A panel that has just taken new text sits exactly one panel height down,
                    // below the other.
                    QCOMPARE(ticker.panelTop(panel), HistoryTicker::kPanelHeight);
                }
            }
            // Never on top of each other, never more than one step apart.
            const int distance = qAbs(ticker.panelTop(0) - ticker.panelTop(1));
            // One tick moves a panel 50 (A to -50 and B to 3950 in the empty-list test), so the
            // gap is the fixed spacing of 4000 plus at most one step.
            QVERIFY2(distance >= 4000 && distance <= 4050, qPrintable(QString::number(distance)));
        }
        // A panel's round trip: 160 moves and the tick of its jump.
        QCOMPARE(shown, QStringList({"0:s1@81", "1:s2@161", "0:s3@242", "1:s1@322"}));
        // currentItem counts from one and names the last item shown: here s1 after the wrap, and
        // "only" in the one-item list.
        QCOMPARE(ticker.currentItem(), 1);
    }

    // With a single item, the same text goes to each panel in turn. B receives it 80 rounds after
    // A, at round 161.
    void listOfOneComesUpOnBothPanels()
    {
        HistoryTicker ticker;
        ticker.start({QStringLiteral("only")});
        rounds(ticker, 81);
        QCOMPARE(ticker.panelText(HistoryTicker::A), QStringLiteral("only"));
        QCOMPARE(ticker.panelText(HistoryTicker::B), QStringLiteral("~ history ~"));
        rounds(ticker, 80);
        QCOMPARE(ticker.panelText(HistoryTicker::B), QStringLiteral("only"));
        QCOMPARE(ticker.currentItem(), 1);
        QVERIFY(ticker.ticking(HistoryTicker::A) && ticker.ticking(HistoryTicker::B));
    }

    // With nothing to show, each timer makes one move of 50 and then switches itself off.
    void emptyListStopsEachTimerAfterOneMove()
    {
        HistoryTicker ticker;
        ticker.start({});
        ticker.tick(HistoryTicker::A);
        QCOMPARE(ticker.panelTop(HistoryTicker::A), -50);
        QVERIFY(!ticker.ticking(HistoryTicker::A));
        QVERIFY(ticker.ticking(HistoryTicker::B));
        ticker.tick(HistoryTicker::B);
        QCOMPARE(ticker.panelTop(HistoryTicker::B), 3950);
        QVERIFY(!ticker.ticking(HistoryTicker::B));
        // A timer that switched itself off stays off whatever the interval.
        ticker.slower();
        QVERIFY(!ticker.ticking(HistoryTicker::A) && !ticker.ticking(HistoryTicker::B));
    }

    // The step is 1 and the range is 0 to 200. From 100, 150 slower steps cap at 200, and 150
    // faster steps come back down to 50. The next 150 steps stop at 0, which halts both timers,
    // and one slower step gives 1 and restarts them.
    void upAndDownKeepTheIntervalInRange()
    {
        HistoryTicker ticker;
        ticker.start({QStringLiteral("s")});
        for (int i = 0; i < 150; ++i)
            ticker.slower();
        QCOMPARE(ticker.interval(), 200);
        for (int i = 0; i < 150; ++i)
            ticker.faster();
        QCOMPARE(ticker.interval(), 50);
        for (int i = 0; i < 150; ++i)
            ticker.faster();
        QCOMPARE(ticker.interval(), 0);
        QVERIFY(!ticker.ticking(HistoryTicker::A) && !ticker.ticking(HistoryTicker::B));
        ticker.slower();
        QCOMPARE(ticker.interval(), 1);
        QVERIFY(ticker.ticking(HistoryTicker::A) && ticker.ticking(HistoryTicker::B));
    }

    // The leading integer is kept after trimming: a fraction is dropped toward zero (-45.9 gives
    // -45) and trailing text is ignored. No number, or one past the int range, gives no value,
    // which is shown here as -1.
    void storedEdge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("edge"); // -1: ignored
        QTest::addRow("number") << "1500" << 1500;
        QTest::addRow("negative with fraction") << " -45.9 " << -45;
        QTest::addRow("leading number") << "120px" << 120;
        QTest::addRow("missing") << "error" << -1;
        QTest::addRow("empty") << "" << -1;
        QTest::addRow("no number") << "left" << -1;
        QTest::addRow("far beyond any screen") << "99999999999" << -1;
    }
    void storedEdge()
    {
        QFETCH(QString, text);
        QFETCH(int, edge);
        const std::optional<int> value = mailwick::storedEdge(text);
        QCOMPARE(value.value_or(-1), edge);
    }

    // The window: a missing folder leaves the first texts standing still.
    void missingFolderShowsFirstTextsStillAndKeepsPosition()
    {
        // The top is a valid stored value, but the left value "left" is not a number, so the
        // window must fall back to its default left edge.
        QVERIFY(writeSetting(setting::HistoryTop, QStringLiteral("600")));
        QVERIFY(writeSetting(setting::HistoryLeft, QStringLiteral("left")));
        QPointer<scrollF> w = new scrollF;
        const int defaultLeft = w->leftTwips();
        w->folder = temporaryRoot() + QStringLiteral("/no such folder/");
        w->show();
        // With no folder, the labels keep their initial texts and neither timer starts.
        QCOMPARE(label(w, "podlogaA")->text(), QStringLiteral("message summary"));
        QCOMPARE(label(w, "podlogaB")->text(), QStringLiteral("have another cup of java"));
        QVERIFY(!timer(w, "TimerA")->isActive() && !timer(w, "TimerB")->isActive());
        // The stored place is used even so: closing must not write the default over it.
        QCOMPARE(w->topTwips(), 600);
        QCOMPARE(w->leftTwips(), defaultLeft);
        w->close();
        QTRY_VERIFY(!w);
        // On close, the stored top is written back unchanged, and the left setting now holds the
        // default number.
        QCOMPARE(readSetting(setting::HistoryTop), QStringLiteral("600"));
        QCOMPARE(readSetting(setting::HistoryLeft), QString::number(defaultLeft));
    }

    void emptyFolderTimersStopAtTheirFirstTick()
    {
        // An existing but empty folder still starts both timers at 100 and shows "~ history ~" on
        // panel B.
        QVERIFY(QDir().mkpath(messagesFolder()));
        QPointer<scrollF> w = new scrollF;
        w->show();
        QCOMPARE(label(w, "podlogaB")->text(), QStringLiteral("~ history ~"));
        QVERIFY(timer(w, "TimerA")->isActive() && timer(w, "TimerB")->isActive());
        QCOMPARE(timer(w, "TimerA")->interval(), 100);
        // One move takes pozadina2Da to -50 twips in pixels, after which TimerA stops itself while
        // TimerB keeps running.
        w->scrollPanelA();
        QVERIFY(!timer(w, "TimerA")->isActive());
        QVERIFY(timer(w, "TimerB")->isActive());
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("pozadina2Da"))->y(), twipsToPixels(-50));
        w->close();
        QTRY_VERIFY(!w);
    }

    // The real program, driven as a person does: it opens where it was left, scrolls the
    // kept messages, moves by its bar, and Escape closes it and keeps the new place.
    void programScrollsMovesAndRemembersItsPlace()
    {
        // Under X the test drives the window with xdotool and captures it with ImageMagick's
        // import, so it is skipped when any of these is missing.
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !haveTool(QStringLiteral("xdotool"))
            || !haveTool(QStringLiteral("import")))
            MAILWICK_SKIP_MISSING("needs an X server, xdotool and ImageMagick");
        writeTestFile(messagesFolder() + QStringLiteral("message_1.msg"),
                      "From: Ann <ann@x.org>\nSubject: Hello\n\nA body line\n");
        // At 15 twips per pixel, a top of 1500 and a left of 3000 place the window at (200, 100),
        // which is the geometry checked next.
        QVERIFY(writeSetting(setting::HistoryTop, QStringLiteral("1500")));
        QVERIFY(writeSetting(setting::HistoryLeft, QStringLiteral("3000")));

        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Vantor")});
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(QStringLiteral("New Mail Vantor"), 1, mailwick.processId());
        QVERIFY2(!windows.isEmpty(), "no ticker on the X server");
        const QString id = windows.first();
        QCOMPARE(geometry(id), QRect(200, 100, 308, 265));

        // "~ history ~" starts at the bottom of the panel area and rises: text pixels appear
        // in the upper half within a few seconds, on the panel's pale paper.
        QTRY_VERIFY_WITH_TIMEOUT(darkPixels(shot(id).copy(0, 0, 290, 130)) > 20, 30000);
        const QImage image = shot(id);
        QCOMPARE(image.size(), QSize(308, 265));
        // In the same row, x = 300 lies in the bar and x = 5 in the panel, so their colours must
        // differ.
        QVERIFY(image.pixelColor(300, 250) != image.pixelColor(5, 250)); // the bar

        // Drag by the bar, 40 right and 30 down.
        runTool(QStringLiteral("xdotool"), {"mousemove", "500", "340", "mousedown", "1"});
        runTool(QStringLiteral("xdotool"), {"mousemove", "520", "355"});
        runTool(QStringLiteral("xdotool"), {"mousemove", "540", "370", "mouseup", "1"});
        QTRY_COMPARE(geometry(id).topLeft(), QPoint(240, 130));

        // Escape is pressed repeatedly until the process exits; the helper reports false if it
        // never does.
        QVERIFY2(pressUntilFinished(mailwick, id, QStringLiteral("Escape")), "Escape left it open");
        // The new place is stored in twips: 240 * 15 = 3600 and 130 * 15 = 1950.
        QCOMPARE(readSetting(setting::HistoryLeft), QString::number(240 * 15));
        QCOMPARE(readSetting(setting::HistoryTop), QString::number(130 * 15));
    }

private:
    // Finds a child by object name; the result is null if no child has that name.
    static QLabel *label(QWidget *w, const char *name)
    {
        return w->findChild<QLabel *>(QLatin1String(name));
    }
    static QTimer *timer(QWidget *w, const char *name)
    {
        return w->findChild<QTimer *>(QLatin1String(name));
    }
    // Parses xdotool's KEY=value lines. A line without exactly one '=' is skipped, and a missing
    // key reads as 0.
    static QRect geometry(const QString &id)
    {
        // X=, Y=, WIDTH=, HEIGHT= lines.
        const QString out = runTool(QStringLiteral("xdotool"),
                                    {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        QHash<QString, int> v;
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            const QStringList kv = line.split(QLatin1Char('='));
            if (kv.size() == 2)
                v.insert(kv[0], kv[1].toInt());
        }
        return QRect(v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")),
                     v.value(QStringLiteral("WIDTH")), v.value(QStringLiteral("HEIGHT")));
    }
    static QImage shot(const QString &id) { return screenshot(id); }
    // Counts pixels whose grey level, on the 0 to 255 scale, is below 100.
    static int darkPixels(const QImage &image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qGray(image.pixel(x, y)) < 100;
        return count;
    }
};

MAILWICK_TEST_MAIN(HistoryTest)
#include "tst_history.moc"
