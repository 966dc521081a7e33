/*
 * Drives an outside Python reader of the accessibility bus for the test helpers. Each query starts
 * /usr/bin/python3 on the reader script with a verb ("tree", "where" or "press") and the program's
 * pid, then parses what the reader prints. The tree comes back as one tab-separated line per
 * object. accessibleTree turns those lines into AccessibleNode records, which findAccessible and
 * waitForAccessibleName search by exact name.
 */
#include "AtSpi.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace mailwick::test {

namespace {

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

// The caller owns the returned process; run is its only user and deletes it when done.
QProcess *started(const QStringList &arguments)
{
    auto *tool = new QProcess;
    tool->start(python(), QStringList{atspiReader()} + arguments);
    return tool;
}

// Waits with the event loop running: the program read may be this very process.
QString run(const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess *tool = started(arguments);
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for at most 30 seconds; past that, the output read is whatever the reader
    // has printed so far.
    while (tool->state() != QProcess::NotRunning && clock.elapsed() < 30000)
        QTest::qWait(20);
    const QString out = QString::fromUtf8(tool->readAllStandardOutput());
    // A crashed reader reports -1, so callers that check for 0 count it as a failure.
    if (exitCode)
        *exitCode = tool->exitStatus() == QProcess::NormalExit ? tool->exitCode() : -1;
    delete tool;
    return out;
}

} // namespace

QString atspiReader()
{
    return QStringLiteral(MAILWICK_ATSPI_READ);
}

bool atspiAvailable()
{
    // Needs both the bus launcher and Python's Atspi 2.0 bindings; the import probe gets 10
    // seconds.
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        return false;
    QProcess probe;
    probe.start(python(), {QStringLiteral("-c"),
                           QStringLiteral("import gi; gi.require_version('Atspi', '2.0')")});
    return probe.waitForFinished(10000) && probe.exitCode() == 0;
}

QProcessEnvironment accessibleEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return environment;
}

QList<AccessibleNode> accessibleTree(qint64 pid)
{
    QList<AccessibleNode> nodes;
    const QStringList lines = run({QStringLiteral("tree"), QString::number(pid)})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        // The reader writes the breaks of a name or description as the unit separator.
        const auto lines = [](QString text) { return text.replace(QChar(0x1f), QLatin1Char('\n')); };
        // Lines with fewer than seven fields are skipped. The fields are depth, role, name,
        // description, actions, states and a comma list of label names, so a line ending in an
        // empty seventh field gives no labels.
        if (f.size() >= 7)
            nodes.append({f[0].toInt(), f[1], lines(f[2]), lines(f[3]), f[4], f[5],
                          f[6].split(QLatin1Char(','), Qt::SkipEmptyParts)});
    }
    return nodes;
}

QList<AccessibleNode> waitForAccessibleName(qint64 pid, const QString &name)
{
    QList<AccessibleNode> nodes;
    // Up to 40 reads 250 ms apart, about ten seconds plus the reads themselves. On timeout the
    // last tree is still returned, so the caller can show what was there.
    for (int i = 0; i < 40; ++i) {
        nodes = accessibleTree(pid);
        if (findAccessible(nodes, name))
            return nodes;
        QTest::qWait(250);
    }
    return nodes;
}

const AccessibleNode *findAccessible(const QList<AccessibleNode> &nodes, const QString &name)
{
    // Exact, case-sensitive match, first in tree order. The pointer points into nodes and stays
    // valid only while that list lives unchanged.
    for (const AccessibleNode &n : nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

QRect accessibleRect(qint64 pid, const QString &name)
{
    int exitCode = -1;
    const QStringList f = run({QStringLiteral("where"), QString::number(pid), name}, &exitCode)
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The reader prints "x y width height"; a nonzero exit or any other shape gives a null
    // rectangle.
    if (exitCode != 0 || f.size() != 4)
        return {};
    return QRect(f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt());
}

bool pressAccessible(qint64 pid, const QString &name)
{
    int exitCode = -1;
    run({QStringLiteral("press"), QString::number(pid), name}, &exitCode);
    return exitCode == 0;
}

} // namespace mailwick::test
