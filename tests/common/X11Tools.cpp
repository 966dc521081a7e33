/*
 * Wraps command-line X tools (xdotool, xwininfo, ImageMagick's import, sh) in runTool, which
 * starts a program with a given environment, waits up to ten seconds and returns its trimmed
 * standard output. The other functions parse that text, so a failure shows up as empty output: a
 * zero pid, an empty list, a zero rectangle or a null image. The waiting helpers poll:
 * waitForWindows searches again every 100 ms for 20 seconds, and the press helpers retry up to 20
 * times.
 */
#include "X11Tools.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

namespace mailwick::test {

bool haveTool(const QString &name)
{
    // command -v prints the tool's path when it exists and nothing otherwise; the name is put into
    // the shell command unquoted.
    return !runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v ") + name})
                .isEmpty();
}

QString runTool(const QString &program, const QStringList &arguments,
                const QProcessEnvironment &environment)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // A time-out is not told apart from success; whatever the tool printed by then is returned.
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

qint64 windowPid(const QString &window, const QProcessEnvironment &environment)
{
    // toLongLong gives 0 for empty or non-numeric output.
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window}, environment).toLongLong();
}

QStringList windowsTitled(const QString &title, qint64 pid, const QProcessEnvironment &environment)
{
    // xdotool takes a POSIX regular expression, where "\'" is an anchor: escape only what
    // such an expression treats specially.
    QString pattern = QStringLiteral("^");
    // For example, the title "a.b (1)" becomes ^a\.b \(1\)$.
    for (const QChar c : title) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('$');
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible")};
    if (pid)
        arguments << QStringLiteral("--pid") << QString::number(pid);
    arguments << QStringLiteral("--name") << pattern;
    const QString out = runTool(QStringLiteral("xdotool"), arguments, environment);
    // xdotool prints one window id per line.
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

QStringList waitForWindows(const QString &title, int count, qint64 pid,
                           const QProcessEnvironment &environment)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        const QStringList ids = windowsTitled(title, pid, environment);
        // Returns as soon as at least count are found, which may be more than asked for.
        if (ids.size() >= count)
            return ids;
        QTest::qWait(100);
    }
    return {};
}

void pressKey(const QString &window, const QString &key, const QProcessEnvironment &environment)
{
    // Focus, then a real (XTEST) key press: windows may ignore keys sent to them directly.
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"), key},
            environment);
}

bool pressUntilFinished(QProcess &process, const QString &window, const QString &key)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A process given no environment of its own reports an empty one; the system's is used
        // then, so the key goes to the same display.
        pressKey(window, key, process.processEnvironment().isEmpty()
                                  ? QProcessEnvironment::systemEnvironment()
                                  : process.processEnvironment());
        // NotRunning is checked first because waitForFinished is false for a process that has
        // already ended. Each attempt waits up to 500 ms.
        if (process.state() == QProcess::NotRunning || process.waitForFinished(500))
            return true;
    }
    return false;
}

bool pressUntilClosed(const QString &window, const QString &key)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        pressKey(window, key);
        QTest::qWait(300);
        const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        // A mapped window's map state reads IsViewable; an unknown window prints no such line and
        // also counts as closed.
        if (!info.contains(QStringLiteral("IsViewable")))
            return true;
    }
    return false;
}

QRect windowGeometry(const QString &window, const QProcessEnvironment &environment)
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, environment);
    auto number = [&](const char *label) {
        // Each label must be followed by a colon, whitespace and a signed integer; a missing label
        // gives 0.
        const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

QImage screenshot(const QString &window, const QProcessEnvironment &environment)
{
    QProcess import;
    import.setProcessEnvironment(environment);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")});
    if (!import.waitForFinished(10000))
        return {};
    QImage image;
    image.loadFromData(import.readAllStandardOutput(), "PNG");
    // Converted to RGB32 so that pixel comparisons do not depend on the PNG's own format; a null
    // image is returned as it is.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace mailwick::test
