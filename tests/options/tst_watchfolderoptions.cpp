// The options' list of watched mail folders: shown from the setting, changed with Add (a
// chooser) and Remove, written on apply and left alone on cancel.
#include "TestEnvironment.h"
#include "options/optionsF.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Collects the text of every row of the "WatchFoldersList" list, in row order, so a test can
// compare it with a whole expected list.
QStringList shown(QWidget *window)
{
    auto *list = child<QListWidget>(window, "WatchFoldersList");
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items.append(list->item(row)->text());
    return items;
}

// Answers the chooser that the next click opens: picks the path, or cancels for an empty one.
void answerChooser(const QString &path)
{
    // A zero-delay timer fires only once the event loop runs again, which happens inside the modal
    // chooser's own loop after the click has opened it; until then no QFileDialog is the active
    // modal widget, so the lambda schedules itself again.
    QTimer::singleShot(0, [path] {
        auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!chooser) {
            answerChooser(path); // not shown yet
            return;
        }
        if (path.isEmpty()) {
            chooser->reject();
            return;
        }
        chooser->selectFile(path);
        static_cast<QDialog *>(chooser)->accept(); // as the Choose button does
    });
}

} // namespace

class WatchFolderOptionsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row starts from cleared settings and data, so the WatchFolders list written later in
    // the test is the only one the window can load.
    void init() { clearSettingsAndData(); }

    // Steps on a window that loaded /a/Maildir and /b/mbox: "remove N" (after selecting row N),
    // "folder" (a Maildir chosen), "mbox" (an mbox chosen), "again" (the Maildir chosen twice),
    // "cancelled" (the chooser cancelled); then applied, or cancelled.
    void changesAndApply_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("apply");
        // The expected list uses the placeholders "maildir" and "mbox"; the test swaps them for
        // the real paths it creates.
        QTest::addColumn<QStringList>("stored"); // "maildir" and "mbox" stand for the chosen ones
        QTest::addRow("nothing changed") << QStringList{} << true << QStringList{"/a/Maildir", "/b/mbox"};
        QTest::addRow("the first removed") << QStringList{"remove 0"} << true << QStringList{"/b/mbox"};
        QTest::addRow("both removed") << QStringList{"remove 1", "remove 0"} << true << QStringList{};
        QTest::addRow("removed with the Delete key") << QStringList{"delete 1"} << true << QStringList{"/a/Maildir"};
        QTest::addRow("added with the Insert key") << QStringList{"insert"} << true << QStringList{"/a/Maildir", "/b/mbox", "maildir"};
        QTest::addRow("a Maildir added") << QStringList{"folder"} << true << QStringList{"/a/Maildir", "/b/mbox", "maildir"};
        QTest::addRow("an mbox added") << QStringList{"mbox"} << true << QStringList{"/a/Maildir", "/b/mbox", "mbox"};
        // "again" takes the same branch as "folder" and chooses the same Maildir a second time;
        // the expected list holds it once.
        QTest::addRow("chosen twice, listed once") << QStringList{"folder", "again"} << true << QStringList{"/a/Maildir", "/b/mbox", "maildir"};
        QTest::addRow("chooser cancelled") << QStringList{"cancelled"} << true << QStringList{"/a/Maildir", "/b/mbox"};
        QTest::addRow("changes, then cancel") << QStringList{"remove 0", "folder"} << false << QStringList{"/a/Maildir", "/b/mbox"};
    }
    void changesAndApply()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, apply);
        QFETCH(QStringList, stored);
        // A real Maildir (new, cur and tmp) and a real mbox file starting with a "From " line are
        // made under the temporary root, so the chooser has existing paths to pick.
        const QString maildir = temporaryRoot() + QStringLiteral("/Maildir");
        for (const char *part : {"/new", "/cur", "/tmp"})
            QDir().mkpath(maildir + QLatin1String(part));
        const QString mbox = writeTestFile(temporaryRoot() + QStringLiteral("/mbox"), "From a  Sat Dec 12 16:07:28 2026\n\n");
        stored.replaceInStrings(QStringLiteral("maildir"), maildir);
        // Anchored, so only an entry that is exactly "mbox" is replaced and "/b/mbox" stays; the
        // plain "maildir" replacement above is case-sensitive and leaves "/a/Maildir" alone.
        stored.replaceInStrings(QRegularExpression(QStringLiteral("^mbox$")), mbox);
        QVERIFY(writeList(setting::WatchFolders, {QStringLiteral("/a/Maildir"), QStringLiteral("/b/mbox")}));

        // The QPointer turns null if the window is destroyed, which the final wait and the delete
        // allow for.
        QPointer<optionsF> window = new optionsF;
        window->show();
        QCOMPARE(shown(window), (QStringList{QStringLiteral("/a/Maildir"), QStringLiteral("/b/mbox")}));
        auto *remove = child<QPushButton>(window, "removeFolderD");
        QVERIFY(!remove->isEnabled()); // nothing chosen yet
        for (const QString &step : std::as_const(steps)) {
            if (step.startsWith(QLatin1String("remove"))) {
                // section(' ', 1) takes the row after the space, e.g. "remove 1" gives 1; "both
                // removed" removes row 1 first so that row 0 still exists.
                child<QListWidget>(window, "WatchFoldersList")->setCurrentRow(step.section(QLatin1Char(' '), 1).toInt());
                QVERIFY(remove->isEnabled());
                QTest::mouseClick(remove, Qt::LeftButton);
            } else if (step.startsWith(QLatin1String("delete"))) {
                auto *list = child<QListWidget>(window, "WatchFoldersList");
                list->setCurrentRow(step.section(QLatin1Char(' '), 1).toInt());
                // The list gets focus so that the key click is handled by it.
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Delete);
            } else if (step == QLatin1String("insert")) {
                // The chooser's answer must be armed before the key press, since the chooser
                // blocks inside that call.
                answerChooser(maildir);
                auto *list = child<QListWidget>(window, "WatchFoldersList");
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Insert);
            } else if (step == QLatin1String("mbox")) {
                answerChooser(mbox);
                QTest::mouseClick(child<QPushButton>(window, "addMboxD"), Qt::LeftButton);
            } else {
                // This branch handles "folder", "again" and "cancelled"; an empty path makes
                // answerChooser reject the chooser.
                answerChooser(step == QLatin1String("cancelled") ? QString() : maildir);
                QTest::mouseClick(child<QPushButton>(window, "addFolderD"), Qt::LeftButton);
            }
        }
        if (apply)
            window->apply();
        else
            window->cancel();
        // The setting is read only after the window is hidden or gone; for a cancelled row the
        // stored list must still equal the one written at the start.
        QTRY_VERIFY(!window || !window->isVisible());
        QCOMPARE(readList(setting::WatchFolders), stored);
        delete window;
    }
};

MAILWICK_TEST_MAIN(WatchFolderOptionsTest)
#include "tst_watchfolderoptions.moc"
