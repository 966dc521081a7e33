/*
 * Tests the about window: its list's content and order, line wrapping, layout, the home page
 * choice, the release notes file, the web button, the moon animation and keyboard moves. A run of
 * the real program is tested too. Addresses the window asks the desktop to open are caught by the
 * recorder, so nothing outside is launched. Settings and data are cleared before each case. Cases
 * that need an X server or xdotool are skipped without them.
 */
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "about/AboutList.h"
#include "about/ReleaseNotes.h"
#include "about/aboutF.h"
#include "records/Folders.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QUrl>

using namespace mailwick;
using namespace mailwick::test;

// Stands in for the desktop: records what the program asked it to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every address in the order it was asked for; cleared before each case.
    QList<QUrl> opened;
public slots:
    // Qt calls this by the name "open" given to setUrlHandler, so it must stay a slot with this
    // signature.
    void open(const QUrl &url) { opened.append(url); }
};

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // From here on, QDesktopServices::openUrl for file and https addresses calls
        // m_desktop.open instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_desktop, "open");
    }
    void cleanupTestCase()
    {
        // Unset so that no handler still points at the recorder, which is destroyed with the test
        // object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    void init()
    {
        clearSettingsAndData();
        m_desktop.opened.clear();
    }

    void identityListInOrder()
    {
        // The executable path and folder are passed in, so the Path line is known in advance.
        const QStringList list = aboutList(QStringLiteral("/opt/mail/bin/mailwick"), QStringLiteral("/opt/mail/bin"));
        // Prefixes in the order expected; those ending in a blank are filled in by the program
        // with its own text.
        const QStringList heads = {
            "Version: 0.7.1", "Comments: ",
            "EXE Name: mailwick", "Copyright: ", "Warranties: Provided on AS-IS basis.",
            "Path: /opt/mail/bin", "Product Name: Mailwick", "Old Name / AKA: ", "Title: Mailwick",
        };
        QCOMPARE(list.size(), heads.size());
        for (int i = 0; i < heads.size(); ++i) {
            QVERIFY2(list[i].startsWith(heads[i]), qPrintable(list[i]));
            // Our own sentence, notice and former name follow their names.
            if (heads[i].endsWith(QLatin1Char(' ')))
                QVERIFY2(list[i].size() > heads[i].size() + 5, qPrintable(list[i]));
        }
        // The version line is exact, with nothing after the number.
        QCOMPARE(list[0], QStringLiteral("Version: 0.7.1"));
        QVERIFY2(list[3].endsWith(QStringLiteral("under the MIT License")), qPrintable(list[3]));
    }

    // Cut where a reader expects it, each piece within the width; measured here one unit a
    // character.
    void wrappedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("fits") << "Title: Mailwick" << 15 << QStringList{"Title: Mailwick"};
        // Measured one unit a character: "Comments:" is 9, adding " one" makes 13 > 12, so it
        // cuts; "one of a" is 8, adding " family" makes 15, so it cuts again.
        QTest::addRow("at blanks") << "Comments: one of a family" << 12
                                   << QStringList{"Comments:", "one of a", "family"};
        // "/usr/local/" (11) is cut after its slash, and "lib/mailwick" is exactly 12, so it fits.
        QTest::addRow("a path after its slashes") << "Path: /usr/local/lib/mailwick" << 12
                                                  << QStringList{"Path:", "/usr/local/", "lib/mailwick"};
        // Ten letters at width 4 with no blank are cut hard: 4, 4, then the 2 left over.
        QTest::addRow("a word wider than the width") << "abcdefghij" << 4 << QStringList{"abcd", "efgh", "ij"};
    }
    void wrappedLines()
    {
        QFETCH(QString, line);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        // The measure counts characters, so width is in characters here.
        QCOMPARE(wrapAboutLine(line, width, [](const QString &text) { return int(text.size()); }), lines);
    }

    // The window as it opens: every line of the list reads without scrolling, sideways or down,
    // even a long path, and a screen reader gets each line whole.
    void listReadsWithoutScrolling()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            MAILWICK_SKIP_MISSING("needs an X server");
        // QPointer turns null once the window is deleted.
        QPointer<aboutF> w = new aboutF;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *lista = w->findChild<QListWidget *>(QStringLiteral("Lista"));
        QVERIFY(lista);
        // The window lists the running test executable and its folder.
        const QStringList expected = aboutList(QCoreApplication::applicationFilePath(), programFolder());
        QCOMPARE(lista->count(), expected.size());
        // The accessible text keeps the unwrapped line, so a screen reader reads it whole.
        QCOMPARE(lista->item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Version: 0.7.1"));
        for (int i = 0; i < lista->count(); ++i) {
            QCOMPARE(lista->item(i)->data(Qt::AccessibleTextRole).toString(), expected[i]);
            // Wrapped, the text holds every word of its line.
            QCOMPARE(lista->item(i)->text().split(QRegularExpression(QStringLiteral("\\s+"))).join(QString()),
                     expected[i].split(QRegularExpression(QStringLiteral("\\s+"))).join(QString()));
        }
        // The comment is longer than the list is wide: it is on several lines.
        QVERIFY(lista->item(1)->text().contains(QLatin1Char('\n')));
        // QTRY because the layout may settle only after the window is shown.
        QTRY_COMPARE(lista->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(lista->verticalScrollBar()->maximum(), 0);
        // The buttons below moved down with it, whole inside the window.
        auto *web = w->findChild<QGroupBox *>(QStringLiteral("FrameWeb"));
        QVERIFY(web);
        // The group box sits wholly below the list and inside the window.
        QVERIFY(web->geometry().top() > lista->geometry().bottom());
        QVERIFY(w->rect().contains(web->geometry()));
        for (int i = 0; i < lista->count(); ++i) {
            lista->scrollToItem(lista->item(i));
            // Each item, scrolled to, ends within the viewport's width.
            QVERIFY2(lista->visualItemRect(lista->item(i)).right() <= lista->viewport()->width(),
                     qPrintable(expected[i]));
        }
        w->close();
    }

    void homePage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fallbackExists");
        QTest::addColumn<QString>("expected"); // "fallback" for the fallback file
        // A README that really exists, so its file address is kept as given.
        const QString present = writeTestFile(temporaryRoot() + QStringLiteral("/doc/README.md"), "x");
        QTest::addRow("web page as it stands") << "https://example.org/mailwick" << true << "https://example.org/mailwick";
        QTest::addRow("installed README") << QUrl::fromLocalFile(present).toString() << true
                                          << QUrl::fromLocalFile(present).toString();
        // A local address to a missing file is swapped for the fallback, but only when the
        // fallback exists.
        QTest::addRow("not installed: the source README") << "file:///nowhere/README.md" << true << "fallback";
        // With neither file present, the address comes back unchanged.
        QTest::addRow("neither there") << "file:///nowhere/README.md" << false << "file:///nowhere/README.md";
    }
    void homePage()
    {
        QFETCH(QString, address);
        QFETCH(bool, fallbackExists);
        QFETCH(QString, expected);
        const QString fallback = temporaryRoot() + (fallbackExists ? QStringLiteral("/src/README.md")
                                                                   : QStringLiteral("/none/README.md"));
        if (fallbackExists)
            writeTestFile(fallback, "y");
        // "fallback" in the data stands for the fallback file's own address.
        QCOMPARE(homePageUrl(address, fallback),
                 expected == QLatin1String("fallback") ? QUrl::fromLocalFile(fallback) : QUrl(expected));
    }

    void releaseNotesWrittenOnceAndOpened()
    {
        QPointer<aboutF> w = new aboutF;
        auto *releaseD = w->findChild<QPushButton *>(QStringLiteral("releaseD"));
        QVERIFY(releaseD);
        QCOMPARE(releaseD->text(), QStringLiteral("&release notes"));
        const QString path = dataFolder() + QStringLiteral("/mailwick.txt");
        // The folder is removed first, to show that the press creates it.
        QVERIFY(QDir(dataFolder()).removeRecursively()); // made when needed

        releaseD->click();
        const QByteArray notes = builtInReleaseNotes();
        QVERIFY(notes.contains("0.7.1"));
        // The file holds the built-in notes, with a newline added when they lack a final one.
        QCOMPARE(contentOf(path), notes.endsWith('\n') ? notes : notes + '\n');
        QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});

        // The user's own notes survive the next press.
        writeTestFile(path, "my notes\n");
        releaseD->click();
        // An existing file is left as the user wrote it, yet it is opened again: two opens.
        QCOMPARE(contentOf(path), QByteArray("my notes\n"));
        QCOMPARE(m_desktop.opened.size(), 2);

        QVERIFY(QFile::remove(path));
        releaseD->click();
        // A removed file is written anew.
        QVERIFY(contentOf(path).startsWith(notes));
        w->close();
        // close deletes the window, later on, so the test waits for the pointer to clear.
        QTRY_VERIFY(!w);
    }

    void releaseNotesLeaveAFolderOfThatNameAlone()
    {
        const QString path = dataFolder() + QStringLiteral("/mailwick.txt");
        writeTestFile(path + QStringLiteral("/inside"), "kept");
        // A folder at the notes' path makes ensureReleaseNotes fail without touching what is
        // inside it.
        QVERIFY(!ensureReleaseNotes(path));
        QCOMPARE(contentOf(path + QStringLiteral("/inside")), QByteArray("kept"));
    }

    void webButtonOpensTheHomePage()
    {
        QPointer<aboutF> w = new aboutF;
        w->findChild<QPushButton *>(QStringLiteral("donationsD"))->click();
        // With no arguments, homePageUrl gives the address the button opens.
        QCOMPARE(m_desktop.opened, QList<QUrl>{homePageUrl()});
        QVERIFY(homePageUrl().isValid());
        w->close();
        QTRY_VERIFY(!w);
    }

    void animationLoopsThroughEightFrames()
    {
        QPointer<aboutF> w = new aboutF;
        QCOMPARE(w->frame(), 0);
        QList<int> frames;
        for (int i = 0; i < 9; ++i) {
            w->nextMoonFrame();
            frames << w->frame();
        }
        // The frames run 0 to 7 and wrap: nine steps from 0 give 1 to 7, then 0, then 1.
        QCOMPARE(frames, QList<int>({1, 2, 3, 4, 5, 6, 7, 0, 1}));
        w->close();
        QTRY_VERIFY(!w);
    }

    // Keys typed into the real window: the focused list would take the arrows and Escape if
    // the window did not see them first.
    void altArrowsMoveAndEscapeCloses()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs an X server and xdotool");
        QPointer<aboutF> w = new aboutF;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *lista = w->findChild<QListWidget *>(QStringLiteral("Lista"));
        // The list has focus, so the window must see the keys before the list does.
        lista->setFocus();
        lista->setCurrentRow(3);
        // The native window id, which xdotool uses to address the key presses.
        const QString id = QString::number(w->winId());
        const int left = w->leftTwips();
        const int top = w->topTwips();

        const auto press = [&](const char *key) {
            pressKey(id, QLatin1String(key));
            QTest::qWait(50);
        };
        press("alt+Left");
        // Each Alt-arrow moves the window by 40 twips.
        QTRY_COMPARE(w->leftTwips(), left - 40);
        press("alt+Down");
        QTRY_COMPARE(w->topTwips(), top + 40);
        // Shift or Ctrl held with Alt still moves the window, which brings it back to where it
        // started.
        press("shift+alt+Right");
        press("ctrl+alt+Up");
        QTRY_COMPARE(w->leftTwips(), left);
        QTRY_COMPARE(w->topTwips(), top);
        // Here the pixel position is the twips divided by 15.
        QCOMPARE(w->pos(), QPoint(left / 15, top / 15));
        // Without Alt the arrow belongs to the list, and the window stays.
        press("Down");
        // Without Alt, the list moves its current row from 3 to 4.
        QTRY_COMPARE(lista->currentRow(), 4);
        QCOMPARE(w->leftTwips(), left);
        QCOMPARE(w->topTwips(), top);

        press("Escape");
        // Escape closes the window, and the window is deleted.
        QTRY_VERIFY(!w);
    }

    // The real program: the list and its window, closed by Escape.
    void programShowsTheWindow()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs an X server and xdotool");
        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-about")});
        QVERIFY(mailwick.waitForStarted());
        // Waits for one window with this title that belongs to the started process.
        const QStringList windows = waitForWindows(QStringLiteral("About Mailwick"), 1, mailwick.processId());
        QVERIFY2(!windows.isEmpty(), "no about window on the X server");
        // Presses Escape until the process ends.
        QVERIFY2(pressUntilFinished(mailwick, windows.first(), QStringLiteral("Escape")), "Escape left it open");
        QCOMPARE(mailwick.exitCode(), 0);
    }

private:
    UrlRecorder m_desktop;
};

MAILWICK_TEST_MAIN(AboutTest)
#include "tst_about.moc"
