/*
 * Tests how a mail notification request is prepared and shown. The tests cover header fields read
 * from message text, fields cut to 40 characters, the choice between the classic and the modern
 * dialog, and the count of open windows. They also cover quiet times judged by the request's own
 * clock, what each close reason does to the kept message file, Mark as Read on the classic window,
 * and blocking requests that nest. The anonymous helpers build inputs, and findClassic finds a
 * visible classic dialog by subject. Each test that opens windows closes them and waits until its
 * QPointer is null, so the next test starts with none.
 */
#include "HeldNotification.h"
#include "TestEnvironment.h"
#include "notify/classicF.h"
#include "notify/transparentF.h"
#include "records/ArrivalTime.h"
#include "records/CloseReason.h"
#include "records/Folders.h"
#include "request/ClassNewMail.h"
#include "request/MarkRead.h"
#include "request/NotificationRoad.h"
#include "request/OpenWindowCount.h"
#include "settings/QuietState.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

using namespace mailwick;

namespace {

// The steps before any window, and the 40-character cut after them.
RequestFields prepare(const RequestFields &fields, qint32 option)
{
    // Shortening runs only after gathering, so a subject taken from the message text while
    // gathering is cut as well; prepareShortensAfterReading depends on this order.
    Request request = gatherRequest({fields, option});
    shortenFields(request.fields);
    return request.fields;
}

// A request without a message file: the classic dialog shows it.
Request classicRequest(const QString &subject)
{
    // Only the subject is set and no message path is given, so the request falls to the classic
    // dialog, as the "no path" row of dialogChoice shows.
    Request request;
    request.fields.subject = subject;
    return request;
}

} // namespace

// These declarations let the three enums serve as QTest data columns and be read back with QFETCH
// and QTEST.
Q_DECLARE_METATYPE(mailwick::DialogKind)
Q_DECLARE_METATYPE(mailwick::CloseReason)
Q_DECLARE_METATYPE(mailwick::FileOnClose)

class RequestTest : public QObject {
    Q_OBJECT
private slots:
    // This runs before every test function, so the window count compared in each test starts from
    // zero rather than carrying over from the one before.
    void init()
    {
        test::clearSettingsAndData();
        OpenWindowCount::reset();
    }

    // Header names match regardless of letter case, and the header ends at the first blank line,
    // so the body's "From:" is never read. A line needs at least one character after its colon,
    // and that character is dropped. So "From:" keeps the argument, while "From: " and "Subject:x"
    // both give an empty field. Fields the text does not name keep the argument value.
    void messageText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("date");
        QTest::addRow("lower-case names, body From: ignored")
            << "from: Ann <a@b.c>\r\nsubject: Hi\r\n\r\nFrom: the body\r\n"
            << "Ann <a@b.c>" << "Hi" << "args to" << "args date";
        QTest::addRow("LF line ends")
            << "To: bob@example.org\nDate: Sat, 12 Dec 2026\n\nbody"
            << "args from" << "args subject" << "bob@example.org" << "Sat, 12 Dec 2026";
        QTest::addRow("too short to drop keeps the argument")
            << "From:\r\nSubject:" << "args from" << "args subject" << "args to" << "args date";
        QTest::addRow("exactly long enough gives empty")
            << "From: \r\nSubject:x" << "" << "" << "args to" << "args date";
        QTest::addRow("only header lines at a line start count")
            << " From: indented\r\nX-From: other" << "args from" << "args subject" << "args to"
            << "args date";
    }
    // Each field starts with its own "args ..." value, so every row can show exactly which fields
    // the text replaced and which it left alone.
    void messageText()
    {
        RequestFields fields;
        QFETCH(QString, text);
        fields.messageText = text;
        fields.sender = QStringLiteral("args from");
        fields.subject = QStringLiteral("args subject");
        fields.recipients = QStringLiteral("args to");
        fields.date = QStringLiteral("args date");
        applyMessageText(fields);
        QTEST(fields.sender, "sender");
        QTEST(fields.subject, "subject");
        QTEST(fields.recipients, "recipients");
        QTEST(fields.date, "date");
    }

    // The limit is 40 UTF-16 units, and a longer text keeps 40 and gains "...". The face is a
    // surrogate pair at units 40 and 41. Cutting at 40 would split it, so the whole character
    // goes: 39 'a' plus "...".
    void shortening_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString forty(40, QLatin1Char('a'));
        QTest::addRow("40 unchanged") << forty << forty;
        QTest::addRow("41 cut") << forty + QLatin1Char('b') << forty + QStringLiteral("...");
        QTest::addRow("empty") << "" << "";
        const QString face = QString::fromUtf8("\U0001F600");
        QTest::addRow("no half character")
            << QString(39, QLatin1Char('a')) + face + QLatin1Char('z')
            << QString(39, QLatin1Char('a')) + QStringLiteral("...");
    }
    void shortening()
    {
        QFETCH(QString, text);
        QTEST(shortenField(text), "expected");
    }

    // A trailing blank is trimmed before the file is looked up, so that row still finds the file.
    // Option 4 gives the modern dialog even without a path. Option 99 behaves like option 0.
    void dialogChoice_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("option");
        QTest::addColumn<DialogKind>("kind");
        const QString existing = test::temporaryRoot() + QStringLiteral("/inbox.msg");
        QTest::addRow("existing file") << existing << 0 << DialogKind::Modern;
        QTest::addRow("existing file, trailing blank") << existing + QLatin1Char(' ') << 0
                                                      << DialogKind::Modern;
        QTest::addRow("missing file") << existing + QStringLiteral(".gone") << 0
                                      << DialogKind::Classic;
        QTest::addRow("no path") << "" << 0 << DialogKind::Classic;
        QTest::addRow("tray plug-in without path") << "" << 4 << DialogKind::Modern;
        QTest::addRow("unknown option as 0") << "" << 99 << DialogKind::Classic;
    }
    void dialogChoice()
    {
        // The file is made here, after init has cleared the data, so it exists when chooseDialog
        // checks it; the data function only builds the path.
        QFile file(test::temporaryRoot() + QStringLiteral("/inbox.msg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QFETCH(QString, path);
        QFETCH(int, option);
        QTEST(chooseDialog(path, option), "kind");
    }

    // Each switch's value runs up to the next "/", keeping the blank before it, so "/f=Ann
    // /s=Second" gives "Ann " and "Second ".
    void handOverText()
    {
        RequestFields fields;
        applyHandOverText(fields, QStringLiteral("/f=Ann /s=Second /skin=Dark /type=2"));
        const RequestFields first = prepare(fields, OptionArguments);
        QCOMPARE(first.sender, QStringLiteral("Ann "));
        QCOMPARE(first.subject, QStringLiteral("Second "));
        QCOMPARE(first.skin, QStringLiteral("Dark "));
        // Option 3 asked for by a caller brings no text: empty fields, whatever it passed.
        RequestFields stale;
        stale.sender = QStringLiteral("argument");
        const RequestFields second = prepare(stale, OptionHandOver);
        QVERIFY(second.sender.isEmpty());
        QVERIFY(second.subject.isEmpty());
    }

    // Only trailing blanks go, so "/in box /" inside the path survives, and a path of blanks
    // becomes empty.
    void messagePathLosesTrailingBlanksOnEntry_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const QString inbox = test::temporaryRoot() + QStringLiteral("/in box /a.msg");
        QTest::addRow("argument") << 0 << inbox + QStringLiteral("  ") << inbox;
        QTest::addRow("blank inside the path kept") << 0 << inbox << inbox;
        QTest::addRow("only blanks") << 0 << "   " << "";
        QTest::addRow("hand-over text, before the next switch")
            << int(OptionHandOver) << inbox + QStringLiteral(" ") << inbox;
    }
    void messagePathLosesTrailingBlanksOnEntry()
    {
        QFETCH(int, option);
        QFETCH(QString, path);
        RequestFields fields;
        // For the hand-over row, the path is followed by a blank and then the next switch, so the
        // blank before "/s=" is what must be trimmed.
        if (option == OptionHandOver)
            applyHandOverText(fields, QStringLiteral("/m=") + path + QStringLiteral("/s=Hi"));
        else
            fields.messagePath = path;
        QTEST(prepare(fields, OptionArguments).messagePath, "expected");
    }

    // The 45 's' characters are cut to 40 plus "...", giving 43.
    void prepareShortensAfterReading()
    {
        RequestFields fields;
        fields.messageText = QStringLiteral("Subject: ") + QString(45, QLatin1Char('s'));
        const RequestFields result = prepare(fields, OptionMessageText2);
        QCOMPARE(result.subject.size(), 43);
        QVERIFY(result.subject.endsWith(QStringLiteral("...")));
        // The message text itself is passed on whole.
        QCOMPARE(result.messageText, fields.messageText);
    }

    // Opening a window raises the count and destroying it lowers the count. QTRY waits for the
    // deferred deletion that follows close() before the count is read.
    void countFollowsOpenWindows()
    {
        QPointer<QWidget> a = openNotification(classicRequest(QStringLiteral("a")));
        QCOMPARE(OpenWindowCount::value(), qint16(1));
        QVERIFY(qobject_cast<classicF *>(a));
        QPointer<QWidget> b = openNotification(classicRequest(QStringLiteral("b")));
        QCOMPARE(OpenWindowCount::value(), qint16(2));
        a->close();
        b->close();
        QTRY_VERIFY(!a && !b);
        QCOMPARE(OpenWindowCount::value(), qint16(0));
        QPointer<QWidget> c = openNotification(classicRequest(QStringLiteral("c")));
        QCOMPARE(OpenWindowCount::value(), qint16(1));
        c->close();
        QTRY_VERIFY(!c);
    }

    // The subject comes from the file rather than the fields. The message file is taken over under
    // a numbered name with the default extension MSG, so messagePath becomes messagesFolder() plus
    // "message_1.MSG".
    void modernDialogForAFileOrTheTrayPlugin()
    {
        const QString path = test::writeTestFile(test::temporaryRoot() + QStringLiteral("/in/m.eml"),
                                                 "Subject: from the file\n\n");
        Request request = requestForFile(path);
        request.fields.sender = QStringLiteral("Ann");
        request.fields.skin = QStringLiteral("Dark");
        QPointer<QWidget> a = test::openHeld(request);
        auto *withFile = qobject_cast<transparentF *>(a);
        QVERIFY(withFile);
        QCOMPARE(withFile->view().sender.shown, QStringLiteral("Ann"));
        QCOMPARE(withFile->view().subject.shown, QStringLiteral("from the file"));
        QCOMPARE(withFile->view().skinName, QStringLiteral("Dark"));
        QCOMPARE(withFile->view().messagePath, messagesFolder() + QStringLiteral("message_1.MSG"));
        QCOMPARE(OpenWindowCount::value(), qint16(1));
        QVERIFY(!withFile->view().trayPlugin);

        // The same request is reused with the tray plug-in option. That dialog carries no message
        // path, shows the skin as "-" and has its hideP control disabled.
        request.fields.sender = QStringLiteral("Tray");
        request.option = OptionTrayPlugin;
        QPointer<QWidget> b = openNotification(request);
        auto *tray = qobject_cast<transparentF *>(b);
        QVERIFY(tray);
        QVERIFY(tray->view().trayPlugin);
        QVERIFY(tray->view().messagePath.isEmpty());
        QCOMPARE(tray->view().skinName, QStringLiteral("-"));
        QCOMPARE(OpenWindowCount::value(), qint16(2));
        QVERIFY(!tray->findChild<QWidget *>(QStringLiteral("hideP"))->isEnabled());
        a->close();
        b->close();
        QTRY_VERIFY(!a && !b);
        QCOMPARE(OpenWindowCount::value(), qint16(0));
    }

    // The request asks its own clock whether a quiet time holds it: one that began on a day
    // long past holds a message only while that clock says it still runs.
    void quietTimeAtTheRequestsClock_data()
    {
        QTest::addColumn<int>("minutesIn");
        QTest::addColumn<bool>("kept");
        QTest::addRow("within it") << 9 << true;
        QTest::addRow("past its end") << 11 << false;
    }
    // The rows are minutes past a start of 09:00 on a 10-long quiet time: 9 minutes in is still
    // inside it, and 11 is past its end. A held request opens no window, so a null QPointer means
    // the request was held. The held message is stored as one file in the messages folder.
    void quietTimeAtTheRequestsClock()
    {
        QFETCH(int, minutesIn);
        QFETCH(bool, kept);
        const QDateTime start(QDate(2019, 3, 14), QTime(9, 0));
        QVERIFY(startQuietTime(start.toSecsSinceEpoch(), 10));
        const QDateTime now = start.addSecs(minutesIn * 60);
        Request request = classicRequest(QStringLiteral("Hi"));
        request.fields.sender = QStringLiteral("Ann");
        // The third argument is the clock the request asks; it returns the fixed time of the row,
        // not the real time.
        QPointer<QWidget> window = openNotification(request, {}, [now] { return now; });
        QCOMPARE(window.isNull(), kept);
        QCOMPARE(test::filesIn(messagesFolder()).size(), kept ? 1 : 0);
        if (window) {
            window->close();
            QTRY_VERIFY(!window);
        }
    }

    // The dialog tells the message's arrival by the request's clock.
    void dialogArrivalAtTheRequestsClock()
    {
        // The tooltip of the slikaI label is built from the system locale: the short date, a
        // blank, then the long time format without its zone.
        const QString path = test::writeTestFile(test::temporaryRoot() + QStringLiteral("/in/m.eml"),
                                                 "Subject: at a set time\n\n");
        const QDateTime arrival(QDate(2019, 3, 14), QTime(9, 26, 53));
        Request request = requestForFile(path);
        request.fields.sender = QStringLiteral("Ann");
        QPointer<QWidget> window = openNotification(request, {}, [arrival] { return arrival; });
        QVERIFY(qobject_cast<transparentF *>(window));
        const QString tip = window->findChild<QLabel *>(QStringLiteral("slikaI"))->toolTip();
        const QLocale locale = QLocale::system();
        QCOMPARE(tip, QStringLiteral("Arrival Time: ") + locale.toString(arrival.date(), QLocale::ShortFormat)
                          + QLatin1Char(' ') + locale.toString(arrival.time(), longTimeFormatWithoutZone()));
        window->close();
        QTRY_VERIFY(!window);
    }

    // Only a person's own close or the report's dismiss throws the message away; whatever
    // else ends a dialog keeps it for the report.
    void closeReasonsAndTheMessageFile_data()
    {
        // Only UserClose and Dismissed map to Delete; the other five reasons keep the file for the
        // report.
        QTest::addColumn<CloseReason>("reason");
        QTest::addColumn<FileOnClose>("file");
        QTest::addRow("the user's close") << CloseReason::UserClose << FileOnClose::Delete;
        QTest::addRow("the report's dismiss") << CloseReason::Dismissed << FileOnClose::Delete;
        QTest::addRow("hide") << CloseReason::Hide << FileOnClose::Keep;
        QTest::addRow("time-out") << CloseReason::TimeOut << FileOnClose::Keep;
        QTest::addRow("read elsewhere") << CloseReason::ReadElsewhere << FileOnClose::Keep;
        QTest::addRow("a flood's summary") << CloseReason::Flood << FileOnClose::Keep;
        QTest::addRow("marked as read") << CloseReason::MarkedRead << FileOnClose::Keep;
    }
    void closeReasonsAndTheMessageFile()
    {
        QFETCH(CloseReason, reason);
        QTEST(fileOnClose(reason), "file");
    }

    // A dialog is on the screen before its message file is taken over (the copy waits for the
    // disk), and its caller hears once that the file is held: after the first paint, or at a
    // close that comes first.
    void theFileIsHeldOnceTheDialogShows_data()
    {
        QTest::addColumn<bool>("closedFirst");
        QTest::addRow("painted") << false;
        QTest::addRow("closed before its paint") << true;
    }
    // The held callback must still be at zero right after opening, with the original file not yet
    // moved. After the first paint, or a close that comes first, it runs exactly once, even if a
    // paint would follow. Flood keeps the copy, so at the end the original is gone and
    // message_1.MSG remains.
    void theFileIsHeldOnceTheDialogShows()
    {
        QFETCH(bool, closedFirst);
        const QString path = test::writeTestFile(test::temporaryRoot() + QStringLiteral("/in/m.eml"),
                                                 "Subject: held\n\n");
        int held = 0;
        // systemClock() keeps real time, since only the held callback matters here.
        QPointer<QWidget> window = openNotification(requestForFile(path), {}, systemClock(), [&held] { ++held; });
        auto *dialog = qobject_cast<transparentF *>(window);
        QVERIFY(dialog);
        QCOMPARE(held, 0);
        QVERIFY(QFile::exists(path));
        const QString kept = messagesFolder() + QStringLiteral("message_1.MSG");
        if (closedFirst) {
            finishNotification(window, CloseReason::Flood);
            QTRY_COMPARE(held, 1);
            QTRY_VERIFY(!window);
        } else {
            QTRY_COMPARE(held, 1);
            QCOMPARE(dialog->view().messagePath, kept);
            finishNotification(window, CloseReason::Flood);
            QTRY_VERIFY(!window);
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(kept));
        QCOMPARE(held, 1);
    }

    // The same through a dialog: finished for a reason, its taken file goes or stays, and a
    // file that took its name meanwhile is spared either way.
    void finishingADialogForAReason_data()
    {
        // The message path read from the dialog is the taken copy, and whether it survives
        // finishNotification follows the same rule as fileOnClose.
        QTest::addColumn<CloseReason>("reason");
        QTest::addColumn<bool>("kept");
        QTest::addRow("the user's close") << CloseReason::UserClose << false;
        QTest::addRow("the report's dismiss") << CloseReason::Dismissed << false;
        QTest::addRow("read elsewhere") << CloseReason::ReadElsewhere << true;
        QTest::addRow("a flood's summary") << CloseReason::Flood << true;
        QTest::addRow("marked as read") << CloseReason::MarkedRead << true;
    }
    void finishingADialogForAReason()
    {
        QFETCH(CloseReason, reason);
        QFETCH(bool, kept);
        const QString path = test::writeTestFile(test::temporaryRoot() + QStringLiteral("/in/m.eml"),
                                                 "Subject: a reason\n\n");
        QPointer<QWidget> window = test::openHeld(requestForFile(path));
        QVERIFY(qobject_cast<transparentF *>(window));
        const QString taken = qobject_cast<transparentF *>(window)->view().messagePath;
        QVERIFY(QFile::exists(taken));
        finishNotification(window, reason);
        QTRY_VERIFY(!window);
        QCOMPARE(QFile::exists(taken), kept);
    }

    // The classic window offers Mark as Read on Alt+M only for an origin that can be marked,
    // and closes once it is marked.
    void classicMarksAsRead_data()
    {
        // The value -1 sets no origin, as a filter's message has none. Handlers are registered for
        // both Maildir and Mbox, yet only the Maildir origin makes view().markRead set.
        QTest::addColumn<int>("origin"); // -1: none
        QTest::addColumn<bool>("closes");
        QTest::addRow("a watched Maildir's message") << int(MailOrigin::Kind::Maildir) << true;
        QTest::addRow("an mbox message") << int(MailOrigin::Kind::Mbox) << false;
        QTest::addRow("a filter's message") << -1 << false;
    }
    void classicMarksAsRead()
    {
        QFETCH(int, origin);
        QFETCH(bool, closes);
        int asked = 0;
        for (const MailOrigin::Kind kind : {MailOrigin::Kind::Maildir, MailOrigin::Kind::Mbox})
            setMarkRead(kind, [&](const MailOrigin &, QString *) { return ++asked > 0; });
        // The guard removes both handlers even when a check fails, so later tests see none
        // registered.
        const auto unregister = qScopeGuard([] {
            setMarkRead(MailOrigin::Kind::Maildir, {});
            setMarkRead(MailOrigin::Kind::Mbox, {});
        });
        Request request = classicRequest(QStringLiteral("marked"));
        if (origin >= 0) {
            MailOrigin where;
            where.kind = MailOrigin::Kind(origin);
            where.path = QStringLiteral("/m/new/1");
            request.origin = where;
        }
        QPointer<classicF> w = qobject_cast<classicF *>(openNotification(request));
        QVERIFY(w);
        QCOMPARE(bool(w->view().markRead), closes);
        QTest::keyClick(w->findChild<QWidget *>(QStringLiteral("okD")), Qt::Key_M, Qt::AltModifier);
        if (closes)
            QTRY_VERIFY(!w);
        else
            QTest::qWait(100);
        QCOMPARE(bool(w), !closes);
        QCOMPARE(asked, closes ? 1 : 0);
        if (w)
            w->close();
    }

    // The count is a qint16 that stops at 32767 instead of wrapping. The three extra raises are
    // lost, and one lower then gives 32766.
    void countStopsAt32767()
    {
        for (int i = 0; i < 32770; ++i)
            OpenWindowCount::raise();
        QCOMPARE(OpenWindowCount::value(), qint16(32767));
        OpenWindowCount::lower();
        QCOMPARE(OpenWindowCount::value(), qint16(32766));
    }

    // NovaPoruka waits in a nested event loop until its window closes, then returns 1. The outer
    // timer runs inside the outer wait and starts a second call; that call's timer runs inside the
    // inner wait, with two windows open. The inner call must return before the outer can, which
    // the order list proves.
    void novaPorukaWaitsForItsWindowAndNests()
    {
        ClassNewMail request;
        QStringList order;
        // While the outer call waits, a second request opens a second window inside the wait.
        QTimer::singleShot(0, this, [&] {
            auto *outer = findClassic(QStringLiteral("outer"));
            QVERIFY(outer);
            QCOMPARE(outer->view().subject, QStringLiteral("outer"));
            QTimer::singleShot(0, this, [&] {
                auto *inner = findClassic(QStringLiteral("inner"));
                QVERIFY(inner);
                QCOMPARE(OpenWindowCount::value(), qint16(2));
                inner->close();
            });
            ClassNewMail().NovaPoruka({}, {}, QStringLiteral("inner"), {}, {}, {}, 0, {});
            order << QStringLiteral("inner returned");
            outer->close();
        });
        QCOMPARE(request.NovaPoruka({}, {}, QStringLiteral("outer"), {}, {}, {}, 0, {}), 1);
        order << QStringLiteral("outer returned");
        QCOMPARE(order, QStringList({QStringLiteral("inner returned"), QStringLiteral("outer returned")}));
        QTRY_COMPARE(OpenWindowCount::value(), qint16(0));
    }

private:
    // Only visible dialogs count, so a dialog that was closed but not yet deleted is skipped.
    static classicF *findClassic(const QString &subject)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<classicF *>(w);
            if (dialog && dialog->view().subject == subject && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

MAILWICK_TEST_MAIN(RequestTest)
#include "tst_request.moc"
