// The report window driven as a person does: keys typed into the focused window, clicks on
// its buttons, and a look at what the screen shows.
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "notify/transparentF.h"
#include "platform/HandOverSocket.h"
#include "records/Folders.h"
#include "report/ReportModel.h"
#include "report/reportF.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "windows/Twips.h"
#include "windows/WindowOpeners.h"

#include <QAction>
#include <QMessageBox>
#include <QDesktopServices>
#include <QDir>
#include <QScopeGuard>
#include <QUrl>
#include <QFile>
#include <QHeaderView>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QWindow>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "platform/WindowTag.h"

using namespace mailwick;
using namespace mailwick::test;

namespace {


QString put(const QString &name, const QByteArray &subject, const QByteArray &date = "Tue, 14 Dec 2004 14:05:33 +0100")
{
    return writeTestFile(messagesFolder() + name, "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: "
                                                      + subject + "\r\nDate: " + date + "\r\n\r\nBody\r\n");
}

QString windowId(QWidget *w)
{
    return QString::number(w->winId());
}

void type(QWidget *w, const QString &key)
{
    pressKey(windowId(w), key);
}

QStringList subjects(const reportF &w)
{
    QStringList list;
    for (int i = 0; i < w.model()->rowCount(); ++i)
        list << w.model()->rowAt(i).subject();
    return list;
}

// Shows the window and waits until it has the keyboard, with the list focused.
reportF *shown()
{
    reportF *w = reportF::open(true);
    if (!QTest::qWaitForWindowExposed(w))
        return w;
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId(w)});
    (void)QTest::qWaitForWindowActive(w);
    w->list()->setFocus();
    return w;
}

// A window whose clock stands at now, shown.
reportF *shownAt(const QDateTime &now)
{
    auto *w = new reportF(nullptr, [now] { return now; });
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    return w;
}

// A message sent at sent that arrived then too.
QString mailAt(int number, const QDateTime &sent, const QByteArray &extra = {})
{
    const QString path = writeTestFile(
        messagesFolder() + QStringLiteral("message_%1.MSG").arg(number),
        "From: Alexander Petrovich Smirnov-Rimsky <alexander.smirnov@example.org>\r\n"
        "To: bob@example.org, carol@example.org\r\nSubject: Invoice " + QByteArray::number(number)
            + " for the works in December\r\nDate: " + sent.toString(Qt::RFC2822Date).toLatin1() + "\r\n"
            + extra + "\r\nBody\r\n");
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(sent, QFileDevice::FileModificationTime);
    return path;
}

// Rows of pixels where a section with its sort arrow differs from the same without: an arrow
// pointing up grows downwards.
QList<int> arrowRowWidths(QHeaderView *header, int section)
{
    const QRect rect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
    const QImage with = header->grab(rect).toImage();
    header->setSortIndicatorShown(false);
    const QImage without = header->grab(rect).toImage();
    header->setSortIndicatorShown(true);
    QList<int> widths;
    for (int y = 0; y < with.height(); ++y) {
        int count = 0;
        for (int x = 0; x < with.width(); ++x)
            count += with.pixel(x, y) != without.pixel(x, y);
        if (count > 0)
            widths << count;
    }
    return widths;
}

void closeAndWait(QPointer<reportF> &w)
{
    if (w)
        w->close();
    QTRY_VERIFY(!w);
}

// Stands in for the desktop's file associations.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    QStringList paths;
public slots:
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

// Until the resident service listens for hand-overs.
bool waitUntilServing(qint64 service)
{
    const QString socket = QString::fromStdString(handOverSocketPath());
    return QTest::qWaitFor([&] { return socketListenerPid(socket) == service; }, 20000);
}

} // namespace

class ReportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            MAILWICK_SKIP_MISSING("needs an X server");
        if (!haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs xdotool");
    }
    void init() { clearSettingsAndData(); }
    void cleanup()
    {
        // A failed test leaves its window; the next one starts without.
        QPointer<reportF> left = reportF::instance();
        closeAndWait(left);
    }

    void placementAndWidthsSurviveARestart()
    {
        QVERIFY(writeSetting(setting::ReportLeft, "1500"));
        QVERIFY(writeSetting(setting::ReportTop, "1200"));
        QVERIFY(writeSetting(setting::ReportWidth, "13500"));
        QVERIFY(writeSetting(setting::ReportHeight, "6000"));
        QVERIFY(writeSetting(setting::CTopicW, "2000"));
        QVERIFY(writeSetting(setting::CSentW, "wide"));
        QPointer<reportF> w = reportF::open(false);
        QCOMPARE(w->windowTitle(), QStringLiteral("Bulletin Board"));
        QCOMPARE(w->rectTwips(), (TwipsRect{1500, 1200, 13500, 6000}));
        QCOMPARE(w->geometry(), QRect(100, 80, 900, 400));
        QCOMPARE(w->list()->header()->sectionSize(ReportModel::SubjectColumn), twipsToPixels(2000));
        // A stored width that is no number counts as none: the column fits a date and a time.
        const int sentPixels = w->list()->header()->sectionSize(ReportModel::SentColumn);
        QVERIFY(sentPixels > twipsToPixels(1000));
        QCOMPARE(w->timer()->interval(), 59000);
        QVERIFY(w->timer()->isActive());
        w->step(WindowStep::MoveRight);
        w->list()->header()->resizeSection(ReportModel::SenderColumn, 150);
        // Place, size, state and the six widths in one write of the file.
        int writes = 0;
        setSettingsWriteTurn([&writes] { ++writes; return std::shared_ptr<void>(); });
        closeAndWait(w);
        setSettingsWriteTurn({});
        QCOMPARE(writes, 1);
        QCOMPARE(readSetting(setting::ReportLeft), QStringLiteral("1580"));
        QCOMPARE(readSetting(setting::ReportWidth), QStringLiteral("13500"));
        QCOMPARE(readSetting(setting::ReportState), QStringLiteral("0"));
        QCOMPARE(readSetting(setting::CTopicW), QStringLiteral("2000"));
        QCOMPARE(readSetting(setting::CSenderW), QStringLiteral("2250"));
        QCOMPARE(readSetting(setting::CSentW), QString::number(pixelsToTwips(sentPixels)));

        // A stored size below 1500 twips only moves the window.
        QVERIFY(writeSetting(setting::ReportWidth, "1400"));
        w = reportF::open(false);
        QCOMPARE(w->rectTwips().left, 1580);
        QCOMPARE(w->rectTwips().width, 9600);
        QCOMPARE(w->rectTwips().height, 6000);
        closeAndWait(w);
    }

    // A damaged or foreign settings file: a 600000-twip size would make a window of 40000
    // pixels, a huge left one on no screen. The window fits the screen and can be reached.
    void oddStoredSizeAndPlaceFitTheScreen_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("size");
        QTest::addRow("600000 square") << "0" << "0" << "600000";
        QTest::addRow("left far off") << "99999999999" << "1200" << "9000";
        QTest::addRow("top far off") << "300" << "-99999999" << "9000";
    }
    void oddStoredSizeAndPlaceFitTheScreen()
    {
        QFETCH(QString, left);
        QFETCH(QString, top);
        QFETCH(QString, size);
        QVERIFY(writeSetting(setting::ReportLeft, left));
        QVERIFY(writeSetting(setting::ReportTop, top));
        QVERIFY(writeSetting(setting::ReportWidth, size));
        QVERIFY(writeSetting(setting::ReportHeight, size));
        QPointer<reportF> w = reportF::open(true);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(screen.contains(w->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w->x()).arg(w->y())
                                                                .arg(w->width()).arg(w->height())));
        closeAndWait(w);
    }

    void maximizedKeepsPlacementAndStepsNothing()
    {
        QVERIFY(writeSetting(setting::ReportLeft, "1500"));
        put("message_1.MSG", "one");
        QPointer<reportF> w = shown();
        w->maximizeWindow();
        const QRect maximized = w->geometry();
        type(w, "alt+Right");
        type(w, "F6");
        QTest::qWait(200);
        QCOMPARE(w->geometry(), maximized);
        closeAndWait(w);
        QCOMPARE(readSetting(setting::ReportState), QStringLiteral("2"));
        QCOMPARE(readSetting(setting::ReportLeft), QStringLiteral("1500"));

        // Loaded maximized: the step buttons are greyed until the restore label is used.
        w = reportF::open(false);
        QAction *levo = w->toolbar()->findChild<QAction *>("levo");
        QVERIFY(!levo->isEnabled());
        QVERIFY(w->toolbar()->findChild<QAction *>("rasiri_iz") && !w->toolbar()->findChild<QAction *>("rasiri_iz")->isEnabled());
        QVERIFY(w->toolbar()->findChild<QAction *>("synchronize")->isEnabled());
        auto *restoreL = w->findChild<QWidget *>("restoreL");
        QTest::mouseClick(restoreL, Qt::LeftButton);
        QVERIFY(levo->isEnabled());
        QCOMPARE(w->reportState(), ReportWindowState::Normal);
        closeAndWait(w);
    }

    void keysReachTheWindowThroughTheList()
    {
        put("message_1.MSG", "one");
        put("message_2.MSG", "two");
        QPointer<reportF> w = shown();
        QVERIFY(w->list()->hasFocus());
        const TwipsRect start = w->rectTwips();
        type(w, "alt+Right");
        QTRY_COMPARE(w->rectTwips().left, start.left + 80);
        type(w, "alt+shift+Left"); // grow west
        QTRY_COMPARE(w->rectTwips().width, start.width + 80);
        QCOMPARE(w->rectTwips().left, start.left);
        type(w, "alt+ctrl+Up"); // shrink: the bottom edge moves up
        QTRY_COMPARE(w->rectTwips().height, start.height - 80);
        type(w, "alt+shift+ctrl+Down"); // Shift before Ctrl: grow south
        QTRY_COMPARE(w->rectTwips().height, start.height);
        w->move(w->x(), 30);
        type(w, "F6");
        QTRY_COMPARE(w->rectTwips().height, pixelsToTwips(w->screen()->geometry().height()) - 800);
        QCOMPARE(w->rectTwips().top, 0);
        QCOMPARE(w->geometry().height(), twipsToPixels(w->rectTwips().height));
        // The list's own keys stay the list's.
        type(w, "Home");
        type(w, "shift+Down");
        QTRY_COMPARE(w->list()->selectionModel()->selectedRows().size(), 2);
        type(w, "ctrl+w");
        QTRY_VERIFY(!w);
    }

    // The key lands on a row and selects it, as a native list does, also on the row that was
    // current already: Delete then dismisses the row that looks chosen.
    void keysSelectTheRowTheyLandOn_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("left"); // the subjects after Delete
        QTest::addRow("Home on the first row") << QStringList{"Home"} << QStringList{"beta", "alpha"};
        QTest::addRow("Home twice") << QStringList{"Home", "Home"} << QStringList{"beta", "alpha"};
        QTest::addRow("End") << QStringList{"End"} << QStringList{"gamma", "beta"};
        QTest::addRow("End twice") << QStringList{"End", "End"} << QStringList{"gamma", "beta"};
        QTest::addRow("Up on the first row") << QStringList{"Up"} << QStringList{"beta", "alpha"};
        QTest::addRow("Down") << QStringList{"Home", "Down"} << QStringList{"gamma", "alpha"};
        QTest::addRow("Down on the last row") << QStringList{"End", "Down"} << QStringList{"gamma", "beta"};
        QTest::addRow("a selection of two, then Home") << QStringList{"End", "shift+Up", "Home"}
                                                       << QStringList{"beta", "alpha"};
    }
    void keysSelectTheRowTheyLandOn()
    {
        QFETCH(QStringList, keys);
        put("message_1.MSG", "alpha");
        put("message_2.MSG", "beta");
        put("message_3.MSG", "gamma");
        QPointer<reportF> w = shown();
        QCOMPARE(subjects(*w), QStringList({"gamma", "beta", "alpha"}));
        for (const QString &key : keys)
            type(w, key);
        type(w, "Delete");
        QTRY_COMPARE(subjects(*w).size(), 2);
        QTEST(subjects(*w), "left");
        closeAndWait(w);
    }

    void emptyListIgnoresListKeys()
    {
        QPointer<reportF> w = shown();
        const TwipsRect start = w->rectTwips();
        type(w, "alt+Left");
        type(w, "ctrl+d");
        type(w, "F7"); // a window key works on an empty list
        QTRY_COMPARE(w->rectTwips().left, 0);
        QCOMPARE(w->rectTwips().top, start.top);
        closeAndWait(w);
    }

    void deleteDismissesSelectedMessagesAndTheirDialogs()
    {
        const QString a = put("message_1.MSG", "alpha");
        const QString b = put("message_2.MSG", "beta");
        const QString c = put("message_3.MSG", "gamma");
        // Another message whose name differs only in letter case (the extension setting was
        // changed from "MSG" to "msg"): a message of its own, and so is its dialog.
        const QString lower = put("message_2.msg", "beta new");
        const auto dialog = [](const QString &tag) {
            auto *d = new QWidget;
            d->setAttribute(Qt::WA_DeleteOnClose);
            setWindowTag(d, tag);
            d->show();
            return QPointer<QWidget>(d);
        };
        QPointer<QWidget> ofA = dialog(a);
        QPointer<QWidget> ofB = dialog(b);
        QPointer<QWidget> ofC = dialog(c);
        QPointer<QWidget> ofLower = dialog(lower);
        QPointer<reportF> w = shown();
        QCOMPARE(subjects(*w), QStringList({"gamma", "beta new", "beta", "alpha"}));
        type(w, "End");
        type(w, "shift+Up"); // beta and alpha
        QTRY_COMPARE(w->list()->selectionModel()->selectedRows().size(), 2);
        type(w, "Delete");
        QTRY_COMPARE(subjects(*w), QStringList({"gamma", "beta new"}));
        QVERIFY(!QFile::exists(a) && !QFile::exists(b) && QFile::exists(c) && QFile::exists(lower));
        QTRY_VERIFY(!ofA && !ofB);
        QVERIFY(ofC && ofC->isVisible());
        QVERIFY(ofLower && ofLower->isVisible());
        delete ofC;
        delete ofLower;
        closeAndWait(w);
    }

    // A kept message is re-notified and closed (its file goes); a mail program's next message
    // takes the freed name. Delete on the row, still showing the old message, deletes nothing:
    // the row shows the new message, and only a second Delete dismisses it.
    void dismissSparesANewMessageUnderAFreedName()
    {
        const QString kept = put("message_1.MSG", "old");
        QPointer<reportF> w = shown();
        QCOMPARE(subjects(*w), QStringList({"old"}));
        type(w, "ctrl+a");
        QTRY_COMPARE(w->list()->selectionModel()->selectedRows().size(), 1);

        QTimer closer; // the user closes the re-notified message's dialog
        connect(&closer, &QTimer::timeout, [] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *modern = qobject_cast<transparentF *>(top); modern && modern->isVisible())
                    modern->closeDialog();
            }
        });
        closer.start(100);
        type(w, "Return");
        QTRY_VERIFY(!QFile::exists(kept));
        closer.stop();

        const QString saved = writeTestFile(temporaryRoot() + "/filter/new.eml",
                                            "From: Cy <cy@example.org>\nSubject: new\n\nUnread\n");
        QProcess filter;
        filter.start(QStringLiteral(MAILWICK_EXECUTABLE), {"/m=" + saved});
        QVERIFY(filter.waitForStarted());
        const QStringList dialogs = waitForWindows("E-Mailwick", 1, filter.processId());
        QVERIFY(!dialogs.isEmpty());
        QVERIFY(pressUntilFinished(filter, dialogs.first(), "alt+h"));
        QVERIFY(contentOf(kept).contains("Subject: new"));
        QCOMPARE(subjects(*w), QStringList({"old"})); // not scanned since

        type(w, "Delete");
        QTRY_COMPARE(subjects(*w), QStringList({"new"}));
        QVERIFY(contentOf(kept).contains("Subject: new"));
        QCOMPARE(w->list()->selectionModel()->selectedRows().size(), 1);

        type(w, "Delete");
        QTRY_COMPARE(w->model()->rowCount(), 0);
        QVERIFY(!QFile::exists(kept));
        closeAndWait(w);
    }

    // A file that cannot be deleted keeps its row, and the report says which and why.
    void dismissKeepsARowWhoseFileStays()
    {
        const QString stuck = put("message_1.MSG", "stuck");
        put("message_2.MSG", "free");
        if (!setImmutable(stuck, true))
            MAILWICK_SKIP("the file system has no immutable flag for this user");
        const auto unset = qScopeGuard([&] { setImmutable(stuck, false); });
        QPointer<reportF> w = shown();
        type(w, "ctrl+a");
        QTRY_COMPARE(w->list()->selectionModel()->selectedRows().size(), 2);
        type(w, "Delete");
        QTRY_COMPARE(subjects(*w), QStringList({"stuck"}));
        QVERIFY(QFile::exists(stuck));
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = w->findChild<QMessageBox *>(QStringLiteral("notDeletedBox"))) && box->isVisible());
        QVERIFY2(box->informativeText().contains(stuck) && box->informativeText().contains(QStringLiteral("not permitted")),
                 qPrintable(box->informativeText()));
        box->close();
        closeAndWait(w);
    }

    void shiftEnterOpensSelectedFilesThatExist()
    {
        const QString a = put("message_1.MSG", "alpha");
        const QString b = put("message_2.MSG", "beta");
        OpenedFiles opened;
        QDesktopServices::setUrlHandler("file", &opened, "open");
        const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
        QPointer<reportF> w = shown();
        type(w, "ctrl+a");
        QTRY_COMPARE(w->list()->selectionModel()->selectedRows().size(), 2);
        QFile::remove(a); // gone meanwhile: left alone
        type(w, "shift+Return");
        QTRY_COMPARE(opened.paths, QStringList({b}));
        QCOMPARE(w->model()->rowCount(), 2); // opening changes nothing in the list
        closeAndWait(w);
    }

    // Each request waits for its dialog: the second opens when the first has closed.
    void enterNotifiesSelectedRowsOneAfterAnother()
    {
        const QString a = put("message_1.MSG", "alpha");
        const QString b = put("message_2.MSG", "beta");
        put("message_3.MSG", "gamma");
        QPointer<reportF> w = shown();
        type(w, "End");
        type(w, "shift+Up");
        QTRY_COMPARE(w->list()->selectionModel()->selectedRows().size(), 2);

        QList<QPointer<QWidget>> dialogs;
        int mostAtOnce = 0;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            int open = 0;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top == w || !top->isVisible() || top->windowType() == Qt::ToolTip)
                    continue;
                ++open;
                if (!dialogs.contains(top)) {
                    dialogs.append(top);
                    // Hidden, not closed: closing a kept message's dialog dismisses it.
                    QTimer::singleShot(100, top, [top] {
                        if (auto *modern = qobject_cast<transparentF *>(top))
                            modern->hideDialog();
                        else
                            top->close();
                    });
                }
            }
            mostAtOnce = std::max(mostAtOnce, open);
        });
        watcher.start(20);
        type(w, "Return");
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.size(), 2, 20000);
        QTRY_VERIFY(!dialogs[0] && !dialogs[1]);
        QCOMPARE(mostAtOnce, 1);
        watcher.stop();
        QVERIFY(QFile::exists(a) && QFile::exists(b));
        closeAndWait(w);
    }

    void headerClicksShareOneDirection()
    {
        put("message_1.MSG", "b", "Mon, 13 Dec 2004 10:00:00 +0000");
        put("message_2.MSG", "a", "Tue, 14 Dec 2004 9:05:00 +0000");
        put("message_3.MSG", "c", "no time");
        QPointer<reportF> w = shown();
        QCOMPARE(subjects(*w), QStringList({"c", "b", "a"}));
        QHeaderView *header = w->list()->header();
        const auto click = [&](int column) {
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        click(ReportModel::SentColumn); // first click: descending, the row without a time first
        QCOMPARE(subjects(*w), QStringList({"c", "a", "b"}));
        click(ReportModel::SentColumn); // ascending, by date and time
        QCOMPARE(subjects(*w), QStringList({"b", "a", "c"}));
        click(ReportModel::AlarmColumn); // no sort, only the toggle
        QCOMPARE(subjects(*w), QStringList({"b", "a", "c"}));
        click(ReportModel::AlarmColumn);
        click(ReportModel::SubjectColumn); // five inversions from true: descending
        QCOMPARE(subjects(*w), QStringList({"c", "b", "a"}));
        closeAndWait(w);
    }

    // The same sorting from the keyboard: Ctrl with a column's number is a click on its header.
    void ctrlWithAColumnNumberSorts()
    {
        put("message_1.MSG", "b", "Mon, 13 Dec 2004 10:00:00 +0000");
        put("message_2.MSG", "a", "Tue, 14 Dec 2004 9:05:00 +0000");
        put("message_3.MSG", "c", "no time");
        QPointer<reportF> w = shown();
        QCOMPARE(subjects(*w), QStringList({"c", "b", "a"}));
        type(w, "ctrl+4"); // Sent, descending: the row without a time first
        QTRY_COMPARE(w->list()->header()->sortIndicatorSection(), int(ReportModel::SentColumn));
        QCOMPARE(subjects(*w), QStringList({"c", "a", "b"}));
        type(w, "ctrl+4");
        QTRY_COMPARE(subjects(*w), QStringList({"b", "a", "c"}));
        type(w, "ctrl+2"); // Topic
        QTRY_COMPARE(w->list()->header()->sortIndicatorSection(), int(ReportModel::SubjectColumn));
        QCOMPARE(subjects(*w), QStringList({"c", "b", "a"}));
        closeAndWait(w);
    }

    // Tab leaves the list for the toolbar, button by button, and Space presses the one it
    // reached; Shift+Tab comes back.
    void tabRunsThroughTheToolbar()
    {
        put("message_1.MSG", "one");
        int optionsOpened = 0;
        const auto saved = windowOpeners().options;
        windowOpeners().options = [&] { ++optionsOpened; };
        const auto restore = qScopeGuard([&] { windowOpeners().options = saved; });
        QPointer<reportF> w = shown();
        QVERIFY(w->list()->hasFocus());
        QToolButton *options = qobject_cast<QToolButton *>(
            w->toolbar()->widgetForAction(w->toolbar()->findChild<QAction *>("options")));
        QVERIFY(options);
        // Re-notify, dismiss, open, synchronize, six steps, options.
        for (int i = 0; i < 11; ++i)
            type(w, "Tab");
        QTRY_VERIFY(options->hasFocus());
        type(w, "space");
        QTRY_COMPARE(optionsOpened, 1);
        for (int i = 0; i < 11; ++i)
            type(w, "shift+Tab");
        QTRY_VERIFY(w->list()->hasFocus());
        closeAndWait(w);
    }

    // A subject column wider than the window gives way, so the later columns stay in view;
    // it takes back the room when the window grows, and keeps its own width for next time.
    void subjectColumnGivesWay()
    {
        put("message_1.MSG", QByteArray(300, 'W'));
        QVERIFY(writeSetting(setting::ReportWidth, "13500"));
        QVERIFY(writeSetting(setting::ReportHeight, "6000"));
        QVERIFY(writeSetting(setting::CTopicW, "20000"));
        QPointer<reportF> w = shown();
        QHeaderView *header = w->list()->header();
        const auto alarmEnd = [&] {
            return header->sectionViewportPosition(ReportModel::AlarmColumn) + header->sectionSize(ReportModel::AlarmColumn);
        };
        QTRY_VERIFY(alarmEnd() <= w->list()->viewport()->width());
        QVERIFY(header->sectionSize(ReportModel::SubjectColumn) < twipsToPixels(20000));
        const int before = header->sectionSize(ReportModel::SubjectColumn);
        type(w, "alt+shift+Right"); // grow east
        QTRY_VERIFY(header->sectionSize(ReportModel::SubjectColumn) > before);
        QVERIFY(alarmEnd() <= w->list()->viewport()->width());
        closeAndWait(w);
        QCOMPARE(readSetting(setting::CTopicW), QStringLiteral("20000"));
    }

    // Columns never sized before fit their texts, but a long sender or recipient does not
    // take the subject's room: every column stays in view and the subject keeps a width.
    void firstOpenLeavesTheSubjectRoom()
    {
        const QByteArray address = "Alexander Petrovich Smirnov-Rimsky <alexander.smirnov@example.org>";
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"),
                      "From: " + address + "\r\nTo: " + address + "\r\nSubject: Lunch\r\n\r\n");
        QPointer<reportF> w = shown();
        QHeaderView *header = w->list()->header();
        QTRY_VERIFY(header->sectionViewportPosition(ReportModel::AlarmColumn)
                        + header->sectionSize(ReportModel::AlarmColumn)
                    <= w->list()->viewport()->width());
        QVERIFY(header->sectionSize(ReportModel::SubjectColumn) > header->minimumSectionSize());
        closeAndWait(w);
    }

    // Opened with no stored widths: captions, times and alarms show whole, the subject is the
    // widest column and reaches the right edge. An empty report opened first sizes for the
    // rows that come later.
    // Also run at QT_SCALE_FACTOR=2, where the screen is 640 points wide.
    void firstOpenColumnsFit_data()
    {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<int>("spacing"); // seconds between the messages
        QTest::addRow("30 messages over three days") << true << 7200;
        QTest::addRow("30 messages of today") << true << 600;
        QTest::addRow("an empty report, a message later") << false << 0;
    }
    void firstOpenColumnsFit()
    {
        QFETCH(bool, rows);
        QFETCH(int, spacing);
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0));
        const QByteArray alarm = "X-Alarm-Time: 10:03:00\r\n";
        if (rows) {
            for (int i = 1; i <= 30; ++i)
                mailAt(i, now.addSecs(-qint64(spacing) * i), alarm);
        }
        QPointer<reportF> w = shownAt(now);
        QTreeView *list = w->list();
        QHeaderView *header = list->header();
        // What the list itself measures for its shown rows (public on the base class).
        const auto measured = [list](int column) { return static_cast<QAbstractItemView *>(list)->sizeHintForColumn(column); };
        if (!rows) {
            mailAt(1, now.addDays(-1), alarm);
            w->synchronize();
            w->scanner()->finishReading();
        }
        QTRY_COMPARE(header->sectionViewportPosition(ReportModel::AlarmColumn)
                         + header->sectionSize(ReportModel::AlarmColumn),
                     list->viewport()->width());
        QCOMPARE(list->model()->index(0, ReportModel::AlarmColumn).data().toString(), QStringLiteral("10:03:00"));
        const bool fillsScreen = w->width() >= w->screen()->availableGeometry().width();
        for (int column = 0; column < ReportModel::ColumnCount; ++column) {
            const int size = header->sectionSize(column);
            if (!fillsScreen)
                QVERIFY2(size >= header->sectionSizeHint(column), qPrintable(QString::number(column)));
            // Only the subject and the addresses may cut long texts, unless the screen is too
            // narrow for the rest and the subject's third (at scale 2).
            if (!fillsScreen && column != ReportModel::SubjectColumn && column != ReportModel::SenderColumn
                && column != ReportModel::RecipientsColumn)
                QVERIFY2(size >= measured(column),
                         qPrintable(QStringLiteral("column %1: %2 < %3").arg(column).arg(size).arg(measured(column))));
            if (column != ReportModel::SubjectColumn)
                QVERIFY2(header->sectionSize(ReportModel::SubjectColumn) > size, qPrintable(QString::number(column)));
        }
        QVERIFY(header->sectionSize(ReportModel::SubjectColumn) >= list->viewport()->width() / 3);
        if (spacing == 600) {
            // Every row is from today: the time columns need no room for a date.
            QFont bold = list->font();
            bold.setBold(true);
            const QString dateAndTime = QLocale::system().toString(now, QLocale::ShortFormat);
            QVERIFY2(header->sectionSize(ReportModel::SentColumn) < QFontMetrics(bold).horizontalAdvance(dateAndTime),
                     qPrintable(QString::number(header->sectionSize(ReportModel::SentColumn))));
        }
        closeAndWait(w);
    }

    // A window made 640 pixels wide keeps a third of its list for the subject; the other
    // columns give way, and take their widths back when it grows again.
    void narrowWindowKeepsTheSubjectAThird()
    {
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0));
        for (int i = 1; i <= 10; ++i)
            mailAt(i, now.addDays(-i), "X-Alarm-Time: 10:03:00\r\n");
        QPointer<reportF> w = shownAt(now);
        QVERIFY(w->windowHandle());
        QTreeView *list = w->list();
        QHeaderView *header = list->header();
        QTRY_VERIFY(list->viewport()->width() > 0);
        const int wide = w->width();
        const int sentBefore = header->sectionSize(ReportModel::SentColumn);
        const int pixels = qRound(640 / w->windowHandle()->devicePixelRatio());
        w->resize(pixels, w->height());
        const auto fits = [&] {
            return header->sectionViewportPosition(ReportModel::AlarmColumn) + header->sectionSize(ReportModel::AlarmColumn)
                   <= list->viewport()->width();
        };
        QTRY_VERIFY(w->width() == pixels && fits());
        QVERIFY2(header->sectionSize(ReportModel::SubjectColumn) >= list->viewport()->width() / 3,
                 qPrintable(QStringLiteral("%1 of %2").arg(header->sectionSize(ReportModel::SubjectColumn))
                                .arg(list->viewport()->width())));
        QVERIFY(header->sectionSize(ReportModel::SentColumn) < sentBefore);
        w->resize(wide, w->height());
        QTRY_COMPARE(header->sectionSize(ReportModel::SentColumn), sentBefore);
        closeAndWait(w);
        // The widths the columns gave way from are the ones kept.
        QVERIFY(readSetting(setting::CSentW).toInt() >= pixelsToTwips(sentBefore));
    }

    // A size the window gave itself on a screen of another scale is not stored: opened once at
    // scale 2 and closed, the report opens at scale 1 at least at its default width.
    void sizeChosenAtAnotherScaleIsNotStored()
    {
        put("message_1.MSG", "one");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_SCALE_FACTOR", "2");
        QProcess atScaleTwo;
        atScaleTwo.setProcessEnvironment(environment);
        atScaleTwo.start(QStringLiteral(MAILWICK_EXECUTABLE), {"-Report"});
        QVERIFY(atScaleTwo.waitForStarted());
        const QStringList reports = waitForWindows("Bulletin Board", 1, atScaleTwo.processId());
        QVERIFY2(!reports.isEmpty(), "no report at scale 2");
        QVERIFY(pressUntilFinished(atScaleTwo, reports.first(), "ctrl+w"));
        QCOMPARE(readSetting(setting::ReportState), QStringLiteral("0"));

        QPointer<reportF> w = shown();
        QVERIFY2(w->rectTwips().width >= 9600, qPrintable(QString::number(w->rectTwips().width)));
        QVERIFY(w->width() >= twipsToPixels(9600));
        // A size the user gives it is stored.
        const int opened = w->rectTwips().width;
        type(w, "alt+shift+Right");
        QTRY_COMPARE(w->rectTwips().width, opened + 80);
        const int given = w->rectTwips().width;
        closeAndWait(w);
        QCOMPARE(readSetting(setting::ReportWidth), QString::number(given));
    }

    // The day comes from the window's clock: today's times alone, other days with the date;
    // the order runs by date and time, and the arrow points up while it runs oldest first.
    void timeColumnsShowAndSortByDate_data()
    {
        QTest::addColumn<int>("column");
        QTest::addRow("sent") << int(ReportModel::SentColumn);
        QTest::addRow("arrival") << int(ReportModel::TimeColumn);
    }
    void timeColumnsShowAndSortByDate()
    {
        QFETCH(int, column);
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0));
        const QDateTime today(QDate(2026, 12, 13), QTime(8, 0));
        const QDateTime yesterday(QDate(2026, 12, 12), QTime(23, 0));
        mailAt(1, today);
        mailAt(2, yesterday);
        QPointer<reportF> w = shownAt(now);
        QHeaderView *header = w->list()->header();
        const auto shown = [&] {
            QStringList texts;
            for (int row = 0; row < w->list()->model()->rowCount(); ++row)
                texts << w->list()->model()->index(row, column).data().toString();
            return texts;
        };
        const QLocale locale = QLocale::system();
        const QString todayText = locale.toString(today.time(), QLocale::ShortFormat);
        const QString yesterdayText = locale.toString(yesterday, QLocale::ShortFormat);
        const auto click = [&] {
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        click(); // descending: newest first
        QCOMPARE(shown(), QStringList({todayText, yesterdayText}));
        const QList<int> down = arrowRowWidths(header, column);
        QVERIFY(down.size() > 1);
        QVERIFY2(down.first() > down.last(), qPrintable(QString::number(down.first()) + " " + QString::number(down.last())));
        click(); // ascending: yesterday 23:00 before today 08:00
        QCOMPARE(shown(), QStringList({yesterdayText, todayText}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        const QList<int> up = arrowRowWidths(header, column);
        QVERIFY(up.size() > 1);
        QVERIFY2(up.first() < up.last(), qPrintable(QString::number(up.first()) + " " + QString::number(up.last())));
        closeAndWait(w);
    }

    // Each Shift key is asked on its own at the click.
    void stepButtonsTakeEitherShift_data()
    {
        QTest::addColumn<QString>("shiftKey");
        QTest::addColumn<int>("widthChange");
        QTest::addColumn<int>("leftChange");
        QTest::addRow("no shift: grow west") << "" << 80 << -80;
        QTest::addRow("right shift: shrink from the right") << "Shift_R" << -80 << 0;
        QTest::addRow("left shift") << "Shift_L" << -80 << 0;
    }
    void stepButtonsTakeEitherShift()
    {
        QFETCH(QString, shiftKey);
        QFETCH(int, widthChange);
        QFETCH(int, leftChange);
        QPointer<reportF> w = shown();
        const TwipsRect start = w->rectTwips();
        QWidget *button = w->toolbar()->widgetForAction(w->toolbar()->findChild<QAction *>("levo"));
        const QPoint at = button->mapToGlobal(button->rect().center());
        // The key stays down until the click has been handled: the state is asked then.
        runTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.2"});
        if (!shiftKey.isEmpty())
            runTool("xdotool", {"keydown", shiftKey});
        runTool("xdotool", {"click", "1"});
        QTRY_COMPARE(w->rectTwips().width, start.width + widthChange);
        if (!shiftKey.isEmpty())
            runTool("xdotool", {"keyup", shiftKey});
        QCOMPARE(w->rectTwips().left, start.left + leftChange);
        closeAndWait(w);
    }

    // What the screen shows: the caption bar and bold rows, read back from the X server.
    void screenShowsTheList()
    {
        if (!haveTool("import"))
            MAILWICK_SKIP_MISSING("needs ImageMagick's import");
        for (int i = 1; i <= 12; ++i)
            put(QStringLiteral("message_%1.MSG").arg(i), QByteArray("Subject ") + QByteArray::number(i));
        QPointer<reportF> w = shown();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(300);
        QTemporaryDir dir;
        const QString shot = dir.filePath("shot.png");
        runTool("import", {"-window", windowId(w), shot});
        QImage image(shot);
        QCOMPARE(image.size(), w->size());
        // The caption bar is one dark colour behind light text; rows below draw dark text.
        const QColor bar = image.pixelColor(5, 3);
        QVERIFY(bar.lightness() < 200);
        const QRect listArea = w->list()->viewport()->geometry().translated(w->list()->pos());
        int dark = 0;
        for (int y = listArea.top(); y < listArea.top() + 100; ++y)
            for (int x = listArea.left(); x < listArea.left() + 300; ++x)
                dark += image.pixelColor(x, y).lightness() < 80;
        QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
        QCOMPARE(windowsTitled("Bulletin Board", QCoreApplication::applicationPid()).size(), 1);
        closeAndWait(w);
    }

    // A hidden report window: a second start hands its request over to it, and the process
    // outlives the dialog it opened.
    void scheduleProcessTakesHandOvers()
    {
        QProcess schedule;
        schedule.start(QStringLiteral(MAILWICK_EXECUTABLE), {"-Schedule"});
        QVERIFY(schedule.waitForStarted());
        QVERIFY(waitUntilServing(schedule.processId()));
        QCOMPARE(windowsTitled("Bulletin Board", schedule.processId()).size(), 0); // hidden
        QVERIFY(schedule.state() == QProcess::Running);

        QProcess second;
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {"/f=Ann", "/s=Hello"});
        QVERIFY(second.waitForFinished(20000));
        const QStringList dialogs = waitForWindows("You've got mail!", 1, schedule.processId());
        QVERIFY2(!dialogs.isEmpty(), "the hidden report window took no hand-over");
        QVERIFY(pressUntilClosed(dialogs.first(), "Return"));
        QVERIFY(!schedule.waitForFinished(1500));
        schedule.terminate();
        QVERIFY(schedule.waitForFinished(10000));
    }

    // The reminder service's report, shown from a dialog's "View Report" and closed by the
    // user, only hides again: the service keeps its list and its process once the dialog has
    // gone, and still takes the next message.
    void scheduleProcessKeepsItsReportWhenClosed()
    {
        QProcess schedule;
        schedule.start(QStringLiteral(MAILWICK_EXECUTABLE), {"-Schedule"});
        QVERIFY(schedule.waitForStarted());
        const auto stop = qScopeGuard([&schedule] {
            schedule.terminate();
            schedule.waitForFinished(10000);
        });
        QVERIFY(waitUntilServing(schedule.processId()));
        const QString saved = writeTestFile(temporaryRoot() + "/filter/mail.eml",
                                            "From: Ann <ann@example.org>\nSubject: Hi\n\nBody\n");
        QProcess filter;
        filter.start(QStringLiteral(MAILWICK_EXECUTABLE), {"/m=" + saved});
        QVERIFY(filter.waitForFinished(20000));
        const QStringList dialogs = waitForWindows("E-Mailwick", 1, schedule.processId());
        QVERIFY2(!dialogs.isEmpty(), "the service took no hand-over");

        pressKey(dialogs.first(), "alt+r");
        const QStringList reports = waitForWindows("Bulletin Board", 1, schedule.processId());
        QVERIFY2(!reports.isEmpty(), "View Report showed nothing");
        QVERIFY(pressUntilClosed(reports.first(), "ctrl+w"));
        QVERIFY(pressUntilClosed(dialogs.first(), "alt+h"));
        QVERIFY(!schedule.waitForFinished(1500));
        QCOMPARE(QDir(messagesFolder()).entryList(QDir::Files).size(), 1);

        QProcess next;
        next.start(QStringLiteral(MAILWICK_EXECUTABLE), {"/f=Bo", "/s=Again"});
        QVERIFY(next.waitForFinished(20000));
        const QStringList classic = waitForWindows("You've got mail!", 1, schedule.processId());
        QVERIFY2(!classic.isEmpty(), "the service has gone");
        QVERIFY(pressUntilClosed(classic.first(), "Return"));
    }
};

MAILWICK_TEST_MAIN(ReportTest)
#include "tst_report.moc"
