// Runs the real program as a user or a mail filter would, and looks at the X server.
#include "TestEnvironment.h"
#include "settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

using namespace mailwick;

namespace {

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The X window ids whose title is exactly the given one.
QStringList windowsTitled(const QString &title)
{
    // xdotool takes a POSIX regular expression, where "\'" is an anchor: escape only what
    // such an expression treats specially.
    QString pattern = QStringLiteral("^");
    for (const QChar c : title) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('$');
    const QString out = runTool(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), pattern});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

QString waitForWindow(const QString &title)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        const QStringList ids = windowsTitled(title);
        if (!ids.isEmpty())
            return ids.first();
        QTest::qWait(100);
    }
    return {};
}

void pressKey(const QString &window, const QString &key)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), window, key});
}

// A window that has just been mapped may not take the first key yet: press until the
// process has ended.
bool pressUntilFinished(QProcess &process, const QString &window, const QString &key)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        pressKey(window, key);
        if (process.waitForFinished(500))
            return true;
    }
    return false;
}

QString windowText(const QString &window)
{
    return runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server");
        if (runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xdotool")}).isEmpty())
            QSKIP("needs xdotool");
    }

    void init() { test::clearSettingsAndData(); }

    void classicDialogFromSwitches()
    {
        QTemporaryDir workFolder;
        QProcess mailwick;
        mailwick.setWorkingDirectory(workFolder.path());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE),
                       {QStringLiteral("/f=Ann Smith <ann@example.org>"), QStringLiteral("/s=Hello there")});
        QVERIFY(mailwick.waitForStarted());
        const QString window = waitForWindow(QStringLiteral("You've got mail!"));
        QVERIFY2(!window.isEmpty(), "no classic dialog on the X server");
        QVERIFY(windowText(window).contains(QStringLiteral("Map State: IsViewable")));

        QVERIFY2(pressUntilFinished(mailwick, window, QStringLiteral("Return")),
                 "the process outlived its last window");
        QCOMPARE(mailwick.exitCode(), 0);
        QVERIFY(windowsTitled(QStringLiteral("You've got mail!")).isEmpty());
        // Nothing was written into the working folder.
        QVERIFY(QDir(workFolder.path()).isEmpty());
    }

    void messageBoxes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addRow("no arguments") << QStringList() << "Command-Line Parameters";
        QTest::addRow("help switch") << QStringList{"/?"} << "Command-Line Parameters";
        QTest::addRow("notify any case") << QStringList{"-notify"} << "New Mail";
    }
    void messageBoxes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
        const QString window = waitForWindow(title);
        QVERIFY2(!window.isEmpty(), qPrintable(title));
        QVERIFY(pressUntilFinished(mailwick, window, QStringLiteral("Return")));
    }

    void endsAtOnceWithoutWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addRow("type 2") << QStringList{"/type=2", "/f=x"};
        QTest::addRow("word without switch") << QStringList{"hello"};
        QTest::addRow("embedding") << QStringList{"-Embedding"};
    }
    void endsAtOnceWithoutWindow()
    {
        QFETCH(QStringList, arguments);
        QProcess mailwick;
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
        QVERIFY(mailwick.waitForFinished(10000));
        QCOMPARE(mailwick.exitCode(), 0);
        QVERIFY(windowsTitled(QStringLiteral("You've got mail!")).isEmpty());
    }
};

MAILWICK_TEST_CORE_MAIN(StartUpTest)
#include "tst_startup.moc"
