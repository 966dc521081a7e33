// Notifications of one process that open exactly over each other, on an X server with a window
// manager and with or without a compositing manager: every dialog keeps and shows its own
// picture, the covered ones included, while a compositor starts or stops, and while the process
// is too busy to paint when they are uncovered.
#include "ManagedDisplay.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "settings/Settings.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSet>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// A window the server shows unpainted is one colour; a dialog has text, pictures and edges.
bool blank(const QImage &picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height() && colours.size() < 16; ++y)
        for (int x = 0; x < picture.width() && colours.size() < 16; ++x)
            colours.insert(picture.pixel(x, y));
    return colours.size() < 16;
}

// Whether a compositing manager has claimed the display's first screen.
bool compositing(const QProcessEnvironment &environment)
{
    const QByteArray display = environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    const auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c))
        return false;
    const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    const xcb_atom_t selection = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    free(owner);
    return owned;
}

} // namespace

class CoveredTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettingsAndData(); }

    void eachDialogShowsItsOwnPicture_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<bool>("compositorFirst"); // it runs from the start and stops later
        QTest::addRow("modern, no compositor, then one starts") << "E-Mailwick" << 5 << false;
        QTest::addRow("modern, a compositor, then it stops") << "E-Mailwick" << 5 << true;
        QTest::addRow("classic, no compositor, then one starts") << "You've got mail!" << 2 << false;
    }
    void eachDialogShowsItsOwnPicture()
    {
        QFETCH(QString, title);
        QFETCH(int, dialogs);
        QFETCH(bool, compositorFirst);
        if (!ManagedDisplay::available())
            MAILWICK_SKIP_MISSING("needs Xvfb, openbox and xprop");
        for (const char *tool : {"xdotool", "xwininfo", "import", "xcompmgr"})
            if (!haveTool(QLatin1String(tool)))
                MAILWICK_SKIP_MISSING("needs xdotool, xwininfo, ImageMagick and xcompmgr");
        const bool modern = title == QLatin1String("E-Mailwick");
        // Every modern dialog over the one before, at 100, 100.
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("0")));
        QVERIFY(writeSetting(setting::SubsequentPositions, QStringLiteral("0")));
        QVERIFY(writeSetting(setting::DialogLeft, QStringLiteral("1500")));
        QVERIFY(writeSetting(setting::DialogTop, QStringLiteral("1500")));

        ManagedDisplay display;
        QVERIFY(display.start());
        QProcessEnvironment environment = display.environment;
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("1010"), QStringLiteral("750")},
                environment); // away from every dialog

        QProcess compositor;
        compositor.setProcessEnvironment(environment);
        auto startCompositor = [&] {
            compositor.start(QStringLiteral("xcompmgr"), {});
            QVERIFY(compositor.waitForStarted());
            QTRY_VERIFY(compositing(environment));
        };
        auto stopCompositor = [&] {
            compositor.terminate();
            QVERIFY(compositor.waitForFinished());
            QTRY_VERIFY(!compositing(environment));
        };
        QProcess mailwick;
        mailwick.setProcessEnvironment(environment);
        const auto cleanUp = qScopeGuard([&] {
            if (mailwick.state() != QProcess::NotRunning) {
                ::kill(pid_t(mailwick.processId()), SIGCONT);
                mailwick.kill();
                mailwick.waitForFinished();
            }
            compositor.kill();
            compositor.waitForFinished();
        });
        if (compositorFirst) {
            startCompositor();
            if (QTest::currentTestFailed())
                return;
        }

        // The pictures each dialog showed of itself when it opened, and its window.
        QList<QImage> own;
        QStringList windows;
        // A fading dialog reaches its picture on the screen when its fade ends under a
        // compositor (about four seconds); without one, at once.
        auto topShowsNewest = [&](bool fading) {
            const QRect place = windowGeometry(windows.last(), environment);
            const int timeout = fading ? 15000 : 3000;
            QTRY_VERIFY_WITH_TIMEOUT(screenshot(QStringLiteral("root"), environment).copy(place) == own.last(),
                                     timeout);
        };
        // Every covered dialog still holds its own picture, not black, not the one above it.
        auto coveredKeepTheirs = [&] {
            for (int i = 0; i + 1 < windows.size(); ++i)
                QVERIFY2(screenshot(windows[i], environment) == own[i],
                         qPrintable(QStringLiteral("covered dialog %1 lost its picture").arg(i + 1)));
        };

        for (int n = 1; n <= dialogs; ++n) {
            const QStringList arguments =
                modern ? QStringList{QStringLiteral("/m=")
                                     + writeTestFile(temporaryRoot() + QStringLiteral("/filter/%1.eml").arg(n),
                                                     QStringLiteral("From: Sender %1 <s%1@example.org>\n"
                                                                    "To: r%1@example.net\nSubject: Subject %1\n\n")
                                                         .arg(n)
                                                         .toUtf8())}
                       : QStringList{QStringLiteral("/f=Sender %1").arg(n), QStringLiteral("/s=Subject %1").arg(n)};
            if (n == 1) {
                mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
                QVERIFY(mailwick.waitForStarted());
            } else {
                QProcess handOver;
                handOver.setProcessEnvironment(environment);
                handOver.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
                QVERIFY(handOver.waitForFinished(20000));
            }
            const QStringList now = waitForWindows(title, n, mailwick.processId(), environment);
            QCOMPARE(now.size(), n);
            for (const QString &window : now)
                if (!windows.contains(window))
                    windows.append(window);
            QCOMPARE(windows.size(), n);
            if (n > 1)
                QCOMPARE(windowGeometry(windows.last(), environment), windowGeometry(windows.first(), environment));
            // Its own picture, told from the one before by its text.
            QImage picture;
            QTRY_VERIFY_WITH_TIMEOUT((picture = screenshot(windows.last(), environment),
                                      !blank(picture) && (own.isEmpty() || picture != own.last())),
                                     10000);
            own.append(picture);
            if (n == 2 || n == dialogs) {
                // Without a compositor no opacity or fade keeps the new dialog from the screen.
                topShowsNewest(compositorFirst && modern);
                if (QTest::currentTestFailed())
                    return;
                coveredKeepTheirs();
                if (QTest::currentTestFailed())
                    return;
            }
        }

        // A compositor that starts or stops changes nothing on the screen.
        if (compositorFirst)
            stopCompositor();
        else
            startCompositor();
        if (QTest::currentTestFailed())
            return;
        topShowsNewest(false);
        if (QTest::currentTestFailed())
            return;
        coveredKeepTheirs();
        if (QTest::currentTestFailed())
            return;

        // The process is busy (stopped): the dialogs lifted off the pile one by one show
        // themselves, and each one uncovered shows its own picture, with nobody painting.
        QCOMPARE(::kill(pid_t(mailwick.processId()), SIGSTOP), 0);
        const QRect pile = windowGeometry(windows.first(), environment);
        for (int i = windows.size() - 1; i > 0; --i) {
            const QPoint spot(pile.right() + 40, 10 + (windows.size() - 1 - i) * (pile.height() + 40));
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("windowmove"), windows[i], QString::number(spot.x()), QString::number(spot.y())},
                    environment);
            QTRY_VERIFY(windowGeometry(windows[i], environment).topLeft() != pile.topLeft());
            const QRect lifted = windowGeometry(windows[i], environment);
            QImage screen;
            // A compositor redraws the screen a moment after the move.
            QTRY_VERIFY2((screen = screenshot(QStringLiteral("root"), environment),
                          screen.copy(lifted) == own[i] && screen.copy(pile) == own[i - 1]),
                         qPrintable(QStringLiteral("dialog %1 lifted off dialog %2: %3 and %4")
                                        .arg(i + 1)
                                        .arg(i)
                                        .arg(screen.copy(lifted) == own[i] ? "itself" : "not itself")
                                        .arg(screen.copy(pile) == own[i - 1] ? "its own picture"
                                                                             : "not its own picture")));
        }
    }
};

MAILWICK_TEST_MAIN(CoveredTest)
#include "tst_covered.moc"
