// A notification window built ahead and kept hidden opens as a freshly built one does, whatever
// changed between its building and the request that takes it.
#include "TestEnvironment.h"
#include "notify/classicF.h"
#include "notify/transparentF.h"
#include "platform/WindowHook.h"
#include "records/Folders.h"
#include "request/NotificationRoad.h"
#include "request/OpenWindowCount.h"
#include "request/ReadyDialogs.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "windows/ProcessLife.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTimer>

using namespace mailwick;

namespace {

// What a user and a screen reader meet in an open notification.
struct Look {
    QImage picture;
    QRect geometry;
    // Where the window stands after the Alt+Left key click, so both windows can be checked to
    // react to it the same way.
    QPoint afterAltLeft;
    QString title;
    QString name;
    QString description;
    // One entry per child widget: object name, accessible name, the first tool-tip line, and shown
    // or disabled marks, in findChildren order.
    QStringList childNames;
    QString focus;
    bool hooked = false;
    bool visible = false;
    // -1, false and false stay for a classic window, since only transparentF windows fill
    // alphaMax, timeOutRunning and bordered.
    int alphaMax = -1;
    bool timeOutRunning = false;
    bool bordered = false;
};

Look lookAt(QWidget *window)
{
    Look look;
    // The picture and geometry are taken first, before the key click below moves the window.
    look.picture = window->grab().toImage();
    look.geometry = window->geometry();
    look.title = window->windowTitle();
    look.name = window->accessibleName();
    look.description = window->accessibleDescription();
    // Visibility and enabled state are turned into text, so a list comparison shows which child
    // differs.
    for (const QWidget *child : window->findChildren<QWidget *>())
        look.childNames << child->objectName() + QLatin1Char('=') + child->accessibleName()
                               + QLatin1Char('/') + child->toolTip().section(QLatin1Char('\n'), 0, 0)
                               + (child->isVisible() ? QStringLiteral(" shown") : QString())
                               + (child->isEnabled() ? QString() : QStringLiteral(" disabled"));
    look.focus = window->focusWidget() ? window->focusWidget()->objectName() : QString();
    look.hooked = isHooked(window);
    look.visible = window->isVisible();
    // The fade's alphaMax, whether TimerAplikacija is active and whether LinijaLevo is visible are
    // read only for transparentF, with both children found by object name.
    if (auto *modern = qobject_cast<transparentF *>(window)) {
        look.alphaMax = modern->fade().alphaMax();
        look.timeOutRunning = window->findChild<QTimer *>(QStringLiteral("TimerAplikacija"))->isActive();
        look.bordered = window->findChild<QWidget *>(QStringLiteral("LinijaLevo"))->isVisible();
    }
    // The Alt+Left click comes last because it changes the position; opensAsAFreshWindow expects
    // it to differ from the geometry's top left.
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    look.afterAltLeft = window->pos();
    return look;
}

void writeSettings(const QStringList &pairs)
{
    // pairs alternates a value name under Software\\Mailwick with its text; an odd last entry is
    // ignored.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        QVERIFY(writeSetting(SettingName{"Software\\Mailwick", qPrintable(pairs[i])}, pairs[i + 1]));
}

void writeSkinPicture()
{
    // A 32 by 32 single-colour image is encoded as PNG in memory and written under an .ico name in
    // the skins folder.
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    test::writeTestFile(skinsFolder() + QStringLiteral("picture.ico"), png);
}

// A whole message with CRLF line ends, written as the incoming file that modern requests are built
// from.
const QByteArray kMessage = "From: Ann Smith <ann@example.org>\r\nTo: bob@example.org\r\n"
                            "Subject: The figures\r\nDate: Tue, 14 Dec 2004 14:05:33 +0100\r\n\r\nBody\r\n";

} // namespace

class ReadyDialogsTest : public QObject {
    Q_OBJECT

    // The state a request meets: fresh data, the row's settings and skin, one message file.
    static QString prepare(const QStringList &settings, bool skin)
    {
        // Clearing settings and data leaves windows that were already built alone, so ready
        // windows made before a prepare survive into the next request.
        test::clearSettingsAndData();
        OpenWindowCount::reset();
        writeSettings(settings);
        if (skin)
            writeSkinPicture();
        // Returns the path of the message file in the temporary root's incoming folder.
        return test::writeTestFile(test::temporaryRoot() + QStringLiteral("/incoming/m.eml"), kMessage);
    }

    static QWidget *request(bool modern, const QString &path)
    {
        // One arrival time for both windows compared: the picture's tool tip shows it.
        const Clock arrival = [] { return QDateTime(QDate(2026, 12, 13), QTime(9, 30)); };
        // A modern request is built from the file; a classic one gets an empty path, with its
        // sender and subject set by hand.
        Request request = requestForFile(modern ? path : QString());
        if (!modern) {
            request.fields.sender = QStringLiteral("Ann Smith <ann@example.org>");
            request.fields.subject = QStringLiteral("The figures");
        }
        // The returned window, ready or new, is owned by the test from here and ended with
        // closeNow.
        return openNotification(request, {}, arrival);
    }

    static void closeNow(QWidget *window)
    {
        // Closing first lets the window's close handling run; the delete then clears any QPointer
        // held on it.
        window->close();
        delete window;
    }

private slots:
    // Runs first: a process that shows one notification never builds a second.
    void nothingWaitsUnlessKept()
    {
        const QString path = prepare({}, false);
        QPointer<QWidget> window = request(true, path);
        QVERIFY(window);
        // Processing events gives any deferred building its chance, yet neither kind of window
        // becomes ready.
        QCoreApplication::processEvents();
        QVERIFY(!modernDialogReady());
        QVERIFY(!classicDialogReady());
        closeNow(window);
    }

    void waitingWindowsAreHiddenAndHoldNothing()
    {
        // Held windows are counted before and after the ready windows exist, because building them
        // must not add to the count.
        const int held = heldWindowCount();
        keepDialogsReady();
        QTRY_VERIFY(modernDialogReady() && classicDialogReady());
        QCOMPARE(heldWindowCount(), held);
        // Only transparentF and classicF top-level windows are checked; each must be hidden yet
        // already have a native window.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!qobject_cast<transparentF *>(window) && !qobject_cast<classicF *>(window))
                continue;
            QVERIFY(!window->isVisible());
            // A hand-over finds windows by title and hook: never one that waits.
            QVERIFY(!isHooked(window));
            QVERIFY(window->windowTitle() != QLatin1String("E-Mailwick"));
            QVERIFY(window->windowTitle() != QLatin1String("You've got mail!"));
            QVERIFY(window->internalWinId() != 0);
        }
    }

    void requestTakesTheWaitingWindowAndAnotherFollows()
    {
        keepDialogsReady();
        QTRY_VERIFY(modernDialogReady());
        // The native ids of hidden transparentF windows before the request, so it can be shown
        // that the request reuses one of them.
        QSet<WId> waiting;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<transparentF *>(w) && !w->isVisible())
                waiting.insert(w->internalWinId());
        const int held = heldWindowCount();
        // prepare runs after the window is ready, so the request meets fresh settings with a
        // window built before them.
        QPointer<QWidget> window = request(true, prepare({}, false));
        QVERIFY(qobject_cast<transparentF *>(window));
        // The taken window stops being ready at once; the QTRY below waits for the event loop to
        // build the next one.
        QVERIFY(!modernDialogReady());
        QVERIFY(window->isVisible());
        // Shown in the X window built for it, not in one made again as it opens.
        QVERIFY(waiting.contains(window->internalWinId()));
        // Only the shown window counts as held: one more while it is open, and back to the
        // starting count after closeNow.
        QCOMPARE(heldWindowCount(), held + 1);
        QTRY_VERIFY(modernDialogReady());
        closeNow(window);
        QCOMPARE(heldWindowCount(), held);
    }

    void opensAsAFreshWindow_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("skin");
        QTest::addRow("modern, defaults") << true << QStringList{} << false;
        // Each list holds name and value pairs for writeSettings, passed as the text to store.
        QTest::addRow("modern, flat with a colour and border")
            << true << QStringList{"WindowStyle", "0", "BackgroundColor", "8421631", "WindowBorder", "1"} << false;
        QTest::addRow("modern, faint, no time-out") << true << QStringList{"OpacityLevel", "40", "TimeOut", "0"} << false;
        QTest::addRow("modern, top left corner")
            << true << QStringList{"InitialPosition", "1", "SubsequentPositions", "0"} << false;
        QTest::addRow("modern, kept place")
            << true << QStringList{"InitialPosition", "0", "DialogLeft", "3000", "DialogTop", "1500"} << false;
        // The skin picture is written only after the ready windows are built, so the taken window
        // has to pick it up.
        QTest::addRow("modern, skin picture added") << true << QStringList{} << true;
        QTest::addRow("classic, defaults") << false << QStringList{} << false;
        QTest::addRow("classic, pointer's screen") << false << QStringList{"DialogScreen", "1"} << false;
    }
    // Built before the settings or the skin changed, then taken: it shows what a window built
    // for the request shows.
    void opensAsAFreshWindow()
    {
        QFETCH(bool, modern);
        QFETCH(QStringList, settings);
        QFETCH(bool, skin);

        // Defaults first, so the ready windows are built under settings other than the row's.
        prepare({}, false);
        keepDialogsReady();
        QTRY_VERIFY(modernDialogReady() && classicDialogReady());
        // prepare now writes the row's settings and skin after the building, and the request takes
        // the ready window of its kind.
        QPointer<QWidget> ready = request(modern, prepare(settings, skin));
        QVERIFY(ready);
        QVERIFY(!(modern ? modernDialogReady() : classicDialogReady()));
        const Look taken = lookAt(ready);
        closeNow(ready);

        // Nothing waits now (its successor is built only once the loop runs): a new window.
        QVERIFY(!(modern ? modernDialogReady() : classicDialogReady()));
        // Built from scratch under the same prepared state and the same fixed arrival time.
        QPointer<QWidget> fresh = request(modern, prepare(settings, skin));
        QVERIFY(fresh);
        const Look built = lookAt(fresh);
        closeNow(fresh);

        QCOMPARE(taken.geometry, built.geometry);
        QCOMPARE(taken.afterAltLeft, built.afterAltLeft);
        // The taken window must really move under Alt+Left, so matching positions cannot just mean
        // that neither moved.
        QVERIFY(taken.afterAltLeft != taken.geometry.topLeft());
        QCOMPARE(taken.title, built.title);
        QCOMPARE(taken.name, built.name);
        QCOMPARE(taken.description, built.description);
        QCOMPARE(taken.childNames, built.childNames);
        QCOMPARE(taken.focus, built.focus);
        QCOMPARE(taken.hooked, built.hooked);
        // A window is hooked once it is shown for a request, unlike the waiting ones checked
        // earlier.
        QVERIFY(taken.hooked);
        QCOMPARE(taken.visible, built.visible);
        QCOMPARE(taken.alphaMax, built.alphaMax);
        QCOMPARE(taken.timeOutRunning, built.timeOutRunning);
        QCOMPARE(taken.bordered, built.bordered);
        // Sizes are compared first, so a layout difference shows as unequal sizes before the
        // pixel-for-pixel check.
        QCOMPARE(taken.picture.size(), built.picture.size());
        QVERIFY2(taken.picture == built.picture, "the taken window is drawn differently");
    }

    // The program's end closes every window with a native one, waiting windows too: one that
    // never opened keeps no place in the settings and drops no message.
    void waitingWindowClosedAtTheEndLeavesNothing()
    {
        prepare({}, false);
        keepDialogsReady();
        QTRY_VERIFY(modernDialogReady());
        // Only hidden transparentF windows are closed, as the program's end closes waiting
        // windows; a shown window is left alone.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<transparentF *>(window) && !window->isVisible())
                window->close();
        }
        // The QTRY lets the closing finish through the event loop before the ready state is
        // checked.
        QTRY_VERIFY(!modernDialogReady());
        // DialogLeft and DialogTop read back as kSettingError, because closing a window that never
        // opened wrote no place.
        QCOMPARE(readSetting(setting::DialogLeft), kSettingError);
        QCOMPARE(readSetting(setting::DialogTop), kSettingError);
    }
};

MAILWICK_TEST_MAIN(ReadyDialogsTest)
#include "tst_readydialogs.moc"
