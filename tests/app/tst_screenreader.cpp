// What a screen reader finds in the real program's windows: read from outside, over the
// accessibility bus, as Orca reads them.
#include "AtSpi.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "records/Folders.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <utility>

using namespace mailwick;
using namespace mailwick::test;

namespace {

using Node = AccessibleNode;

// Starts a listener of accessibility events for 20 s (with a pid, that process's only); true
// once it listens.
bool startListening(QProcess &listener, qint64 pid = 0)
{
    QStringList arguments{atspiReader(), QStringLiteral("listen"), QStringLiteral("20")};
    if (pid)
        arguments.append(QString::number(pid));
    listener.start(QStringLiteral("/usr/bin/python3"), arguments);
    return listener.waitForReadyRead(20000); // "listening"
}

// Controls a user acts on, or reads, must say what they are.
const QStringList kNamedRoles{QStringLiteral("push button"), QStringLiteral("check box"),
                              QStringLiteral("text"), QStringLiteral("list"),
                              QStringLiteral("tree"), QStringLiteral("table"),
                              QStringLiteral("slider"), QStringLiteral("tool bar")};

QStringList unnamed(const QList<Node> &nodes)
{
    QStringList bad;
    for (const Node &n : nodes) {
        if (n.depth == 0 || !n.states.contains(QLatin1String("showing")))
            continue;
        // Windows, and what a user acts on or reads.
        if ((n.depth == 1 || kNamedRoles.contains(n.role)) && n.name.trimmed().isEmpty()
            && n.labelledBy.isEmpty())
            bad << n.role;
        // A combo box's name is its item: a label says what it is for, or its description.
        if (n.role == QLatin1String("combo box") && n.labelledBy.isEmpty() && n.description.isEmpty())
            bad << n.role + QStringLiteral(" \"") + n.name + QStringLiteral("\" without a label");
        // A sign or a letter-spaced word is no name.
        static const QRegularExpression spaced(QStringLiteral("^(\\S ){2,}\\S"));
        if (!n.name.isEmpty() && (spaced.match(n.name).hasMatch()
                                  || (n.name.size() < 2 && n.role != QLatin1String("label"))))
            bad << n.role + QStringLiteral(" \"") + n.name + QLatin1Char('"');
    }
    return bad;
}

// What a reader says of a notification or an alert: its name, its description and the texts
// inside it.
QString saidFor(const QList<Node> &nodes, const Node *window)
{
    QString said = window->name + QLatin1Char('\n') + window->description;
    for (const Node *n = window + 1; n < nodes.constData() + nodes.size() && n->depth > window->depth; ++n)
        if (n->role != QLatin1String("push button") && n->states.contains(QLatin1String("showing")))
            said += QLatin1Char('\n') + n->name;
    return said;
}

} // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            MAILWICK_SKIP_MISSING("needs an X server and a session bus");
        if (!haveTool(QStringLiteral("xdotool")) || !atspiAvailable())
            MAILWICK_SKIP_MISSING("needs xdotool, at-spi2-core and gir1.2-atspi-2.0");
        // Brings the accessibility bus and its registry up before anything listens on it.
        accessibleTree(QCoreApplication::applicationPid());
    }

    void init() { clearSettingsAndData(); }

    void modernDialogAnnouncesItselfAndItsButtonsPress()
    {
        const QString message = writeTestFile(temporaryRoot() + QStringLiteral("/filter/a.eml"),
                                              "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Lunch at noon\n\n");
        QProcess listener;
        QVERIFY(startListening(listener));

        QProcess mailwick;
        mailwick.setProcessEnvironment(accessibleEnvironment());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + message});
        QVERIFY(mailwick.waitForStarted());
        QVERIFY(!waitForWindows(QStringLiteral("E-Mailwick"), 1, mailwick.processId()).isEmpty());

        const QString announced = QStringLiteral("New mail from Ann <ann@example.org>: Lunch at noon");
        const QList<Node> nodes = waitForAccessibleName(mailwick.processId(), announced);
        const Node *dialog = findAccessible(nodes, announced);
        QVERIFY2(dialog, "the dialog is not named by its message");
        QCOMPARE(dialog->role, QStringLiteral("notification"));
        QCOMPARE(dialog->description, QStringLiteral("To bob@example.org"));
        // Not focused: the reader speaks it while the user goes on typing elsewhere.
        QVERIFY(!dialog->states.contains(QLatin1String("active")));
        // Named by what they do; the tool tips (read as descriptions) keep their own texts.
        const std::pair<const char *, const char *> buttons[] = {
            {"Close", "Close / Dismiss"}, {"Hide, keep in the report", "Hide / Add to Report"},
            {"View report", "View Report"}, {"Options", "Options"}, {"Animate", "Animate!"},
            {"Set a reminder", "4 tasks scheduler"}, {"Colours", "Flower-Power"}};
        for (const auto &[button, tip] : buttons) {
            const Node *b = findAccessible(nodes, QLatin1String(button));
            QVERIFY2(b, button);
            QCOMPARE(b->role, QStringLiteral("push button"));
            QCOMPARE(b->description, QLatin1String(tip));
            if (b->states.contains(QLatin1String("sensitive")))
                QVERIFY2(b->actions.split(QLatin1Char(',')).contains(QStringLiteral("Press")), button);
        }
        const Node *face = findAccessible(nodes, QStringLiteral("Sender's picture"));
        QVERIFY2(face, "the sender's picture has no name");
        QCOMPARE(face->role, QStringLiteral("image"));
        QVERIFY2(face->description.startsWith(QLatin1String("Arrival Time: ")), qPrintable(face->description));
        QCOMPARE(unnamed(nodes), QStringList());

        // Each part of the message said once: the labels are left to the name and description.
        const QString said = saidFor(nodes, dialog);
        for (const char *part : {"Lunch at noon", "ann@example.org", "bob@example.org"})
            QVERIFY2(said.count(QLatin1String(part)) == 1, qPrintable(part + QStringLiteral(" in: ") + said));

        // The reader was told without asking.
        QString heard;
        QTRY_VERIFY2_WITH_TIMEOUT((heard += QString::fromUtf8(listener.readAllStandardOutput())).contains(announced),
                                  qPrintable(heard + QString::fromUtf8(listener.readAllStandardError())), 10000);
        QVERIFY2(heard.contains(QStringLiteral("object:state-changed:showing\tnotification\t") + announced), qPrintable(heard));
        listener.kill();
        listener.waitForFinished();

        // Hide, pressed as a screen reader presses it, keeps the message.
        QVERIFY(pressAccessible(mailwick.processId(), QStringLiteral("Hide, keep in the report")));
        QVERIFY2(mailwick.state() == QProcess::NotRunning || mailwick.waitForFinished(20000),
                 "hide did not close the dialog");
        QCOMPARE(QDir(messagesFolder()).entryList(QDir::Files), QStringList{QStringLiteral("message_1.MSG")});
    }

    // The request cuts long fields to 40 characters and the line cuts them to its width; the
    // tool tips and the dialog's name give them whole, with the sender's address, each once.
    void longSenderAndSubjectAreReadWhole()
    {
        const QString sender = QStringLiteral("Alexandra Konstantinovna Rozhdestvenskaya <alexandra.rozhdestvenskaya@example.org>");
        const QString subject = QStringLiteral("Invoice 2024-0117 for the spring catalogue and the shipping of the samples");
        const QString message = writeTestFile(temporaryRoot() + QStringLiteral("/filter/long.eml"),
                                              "From: someone@example.org\nTo: bob@example.org\n\n");
        QProcess mailwick;
        mailwick.setProcessEnvironment(accessibleEnvironment());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE),
                       {QStringLiteral("/m=") + message, QStringLiteral("/f=") + sender, QStringLiteral("/s=") + subject});
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(QStringLiteral("E-Mailwick"), 1, mailwick.processId());
        QVERIFY(!windows.isEmpty());

        const QString announced = QStringLiteral("New mail from %1: %2").arg(sender, subject);
        const QList<Node> nodes = waitForAccessibleName(mailwick.processId(), announced);
        const Node *dialog = findAccessible(nodes, announced);
        QStringList windowNames;
        for (const Node &n : nodes)
            if (n.depth == 1)
                windowNames << n.name;
        QVERIFY2(dialog, qPrintable(QStringLiteral("not named whole: ") + windowNames.join(QLatin1Char('|'))));
        const QString said = saidFor(nodes, dialog);
        for (const QString &part : {sender, subject})
            QVERIFY2(said.count(part) == 1, qPrintable(part + QStringLiteral(" in: ") + said));
        QVERIFY2(!said.contains(QLatin1String("...")) && !said.contains(QChar(0x2026)), qPrintable(said));

        // A person points at each line and reads its tip.
        const QRect dialogRect = windowGeometry(windows.first());
        QVERIFY(!dialogRect.isEmpty());
        const std::pair<int, QString> lines[] = {
            {22, sender}, {38, QStringLiteral("You've got mail!\n") + subject}};
        for (const auto &[y, tip] : lines) {
            runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(dialogRect.x() + 70),
                                                QString::number(dialogRect.y() + y)});
            const QList<Node> tipNodes = waitForAccessibleName(mailwick.processId(), tip);
            const Node *shown = findAccessible(tipNodes, tip);
            QVERIFY2(shown, qPrintable(QStringLiteral("no tool tip ") + tip));
            QCOMPARE(shown->role, QStringLiteral("tool tip"));
            runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
            QTest::qWait(300);
        }
        mailwick.terminate();
        QVERIFY(mailwick.waitForFinished(20000));
    }

    void classicDialogIsAnAlert()
    {
        QProcess mailwick;
        mailwick.setProcessEnvironment(accessibleEnvironment());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/f=Ann"), QStringLiteral("/s=Hi there")});
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(QStringLiteral("You've got mail!"), 1, mailwick.processId());
        QVERIFY(!windows.isEmpty());
        const QString spoken = QStringLiteral("You have new mail! From: Ann Subject: Hi there");
        const QList<Node> nodes = waitForAccessibleName(mailwick.processId(), spoken);
        const Node *dialog = findAccessible(nodes, spoken);
        QVERIFY2(dialog, "the classic dialog is not named by its message");
        QCOMPARE(dialog->role, QStringLiteral("alert"));
        QVERIFY(findAccessible(nodes, QStringLiteral("OK")));
        // Said once: the label that shows the message is left to the alert's name.
        const QString said = saidFor(nodes, dialog);
        for (const char *part : {"Ann", "Hi there"})
            QVERIFY2(said.count(QLatin1String(part)) == 1, qPrintable(part + QStringLiteral(" in: ") + said));
        QCOMPARE(unnamed(nodes), QStringList());
        QVERIFY(pressUntilFinished(mailwick, windows.first(), QStringLiteral("Escape")));
    }

    // The quiet-time summary does not take the focus, yet a reader says it as it appears: a
    // reader speaks a notification when it shows, an alert only once focused.
    void quietSummaryIsSpokenAsItAppears()
    {
        // A quiet time over but not yet summed up: the next message brings the summary.
        QVERIFY(writeSetting(setting::QuietSince, QStringLiteral("1000")));
        QVERIFY(writeSetting(setting::QuietUntil, QStringLiteral("1060")));
        QVERIFY(writeSetting(setting::QuietMessages, QStringLiteral("1")));
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: kept meanwhile\n\n");
        QProcess listener;
        QVERIFY(startListening(listener));
        QProcess mailwick;
        mailwick.setProcessEnvironment(accessibleEnvironment());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/f=Ann"), QStringLiteral("/s=Now")});
        QVERIFY(mailwick.waitForStarted());
        QVERIFY(!waitForWindows(QStringLiteral("Mailwick"), 1, mailwick.processId()).isEmpty());

        const QString summary = QStringLiteral("1 message arrived while quiet.");
        const QList<Node> nodes = waitForAccessibleName(mailwick.processId(), summary);
        const Node *box = findAccessible(nodes, summary);
        QVERIFY2(box, "no summary to read");
        QCOMPARE(box->role, QStringLiteral("alert"));
        QVERIFY(!box->states.contains(QLatin1String("active")));
        // Within the alert the summary is said once, by the notification that holds it.
        QString said;
        for (const Node *n = box + 1; n < nodes.constData() + nodes.size() && n->depth > box->depth; ++n)
            if (n->states.contains(QLatin1String("showing")) && n->role != QLatin1String("push button"))
                said += n->role + QLatin1Char(' ') + n->name + QLatin1Char('\n');
        QCOMPARE(said.count(summary), 1);
        QVERIFY2(said.contains(QStringLiteral("notification ") + summary), qPrintable(said));

        QString heard;
        QTRY_VERIFY2_WITH_TIMEOUT((heard += QString::fromUtf8(listener.readAllStandardOutput()))
                                      .contains(QStringLiteral("object:state-changed:showing\tnotification\t") + summary),
                                  qPrintable(heard), 10000);
        listener.kill();
        listener.waitForFinished();
        mailwick.terminate();
        QVERIFY(mailwick.waitForFinished(20000));
    }

    // The ticker's lines are read as they scroll by: a panel a reader finds says what it shows,
    // never a blank line.
    void tickerTextIsRead()
    {
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"),
                      "From: Ann <ann@example.org>\nSubject: Lunch at noon\n\n");
        QProcess mailwick;
        mailwick.setProcessEnvironment(accessibleEnvironment());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Vantor")});
        QVERIFY(mailwick.waitForStarted());
        waitForAccessibleName(mailwick.processId(), QStringLiteral("New Mail Vantor"));
        QStringList lines;
        for (int read = 0; read < 60 && !lines.join(QLatin1Char('\n')).contains(QLatin1String("Subject: Lunch at noon")); ++read) {
            lines.clear();
            for (const Node &n : accessibleTree(mailwick.processId()))
                if (n.role == QLatin1String("label") && n.states.contains(QLatin1String("showing"))) {
                    QVERIFY2(!n.name.trimmed().isEmpty(), "a blank line in the ticker");
                    lines << n.name;
                }
            QTest::qWait(200);
        }
        QVERIFY2(lines.join(QLatin1Char('\n')).contains(QLatin1String("From: Ann <ann@example.org>")), qPrintable(lines.join(QLatin1Char('|'))));
        mailwick.terminate();
        QVERIFY(mailwick.waitForFinished(20000));
    }

    // The alarm editor opens from a dialog (Alt+T); its letter-spaced captions are read as words.
    void alarmEditorNamesItsControls()
    {
        const QString message = writeTestFile(temporaryRoot() + QStringLiteral("/filter/b.eml"),
                                              "From: Ann <ann@example.org>\nSubject: Call back\n\n");
        QProcess mailwick;
        mailwick.setProcessEnvironment(accessibleEnvironment());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + message});
        QVERIFY(mailwick.waitForStarted());
        const QStringList dialogs = waitForWindows(QStringLiteral("E-Mailwick"), 1, mailwick.processId());
        QVERIFY(!dialogs.isEmpty());
        QStringList editors;
        for (int attempt = 0; attempt < 10 && editors.isEmpty(); ++attempt) {
            pressKey(dialogs.first(), QStringLiteral("alt+t"));
            editors = waitForWindows(QStringLiteral("s c h e d u l e r"), 1, mailwick.processId());
        }
        QVERIFY2(!editors.isEmpty(), "Alt+T opened no alarm editor");
        const QList<Node> nodes = waitForAccessibleName(mailwick.processId(), QStringLiteral("scheduler"));
        for (const char *name : {"scheduler", "Alarm time or minutes", "set"})
            QVERIFY2(findAccessible(nodes, QLatin1String(name)), name);
        QCOMPARE(unnamed(nodes), QStringList());
        mailwick.terminate();
        QVERIFY(mailwick.waitForFinished(20000));
    }

    // A reader speaks a drop-down list's value: its name, and the item selected in its list
    // (where Orca looks), both when it opens and after a change made with the keyboard.
    void dropDownTellsItsValue_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addRow("initial position") << "Initial Position" << "Up";
        QTest::addRow("subsequent positions") << "Subsequent Positions" << "Up";
        QTest::addRow("dialog style") << "Dialog Style" << "Up";
    }

    void dropDownTellsItsValue()
    {
        QFETCH(QString, label);
        QFETCH(QString, key);
        QProcess mailwick;
        mailwick.setProcessEnvironment(accessibleEnvironment());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Options")});
        QVERIFY(mailwick.waitForStarted());
        const QStringList windows = waitForWindows(QStringLiteral("Options"), 1, mailwick.processId());
        QVERIFY(!windows.isEmpty());
        // The value named by the list's name and by its one selected item.
        const auto value = [&](const QList<Node> &nodes) {
            for (qsizetype i = 0; i < nodes.size(); ++i) {
                if (nodes[i].role != QLatin1String("combo box") || nodes[i].labelledBy.value(0) != label)
                    continue;
                QStringList selected;
                for (qsizetype j = i + 1; j < nodes.size() && nodes[j].depth > nodes[i].depth; ++j)
                    if (nodes[j].states.split(QLatin1Char(',')).contains(QLatin1String("selected")))
                        selected << nodes[j].name;
                return selected == QStringList{nodes[i].name} ? nodes[i].name : QStringLiteral("name %1, selected %2").arg(nodes[i].name, selected.join(QLatin1Char('|')));
            }
            return QStringLiteral("no list labelled ") + label;
        };
        const QString before = value(waitForAccessibleName(mailwick.processId(), QStringLiteral("options")));
        const auto told = [](const QString &v) { return !v.startsWith(QLatin1String("name ")) && !v.startsWith(QLatin1String("no list")); };
        QVERIFY2(told(before), qPrintable(before));

        QProcess listener;
        QVERIFY(startListening(listener, mailwick.processId()));
        // Focused by a click that opens the list, closed again: the keys then change the value
        // with the list shut, as a reader's user does.
        const QRect box = accessibleRect(mailwick.processId(), before);
        QVERIFY(!box.isEmpty());
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(box.center().x()),
                                            QString::number(box.center().y()), QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(300);
        pressKey(windows.first(), QStringLiteral("Escape"));
        pressKey(windows.first(), key);
        QString after;
        QTRY_VERIFY_WITH_TIMEOUT((after = value(accessibleTree(mailwick.processId()))) != before, 10000);
        QVERIFY2(told(after), qPrintable(after));
        QString heard;
        for (const QString &event : {QStringLiteral("object:property-change:accessible-name"),
                                     QStringLiteral("object:selection-changed")})
            QTRY_VERIFY2_WITH_TIMEOUT((heard += QString::fromUtf8(listener.readAllStandardOutput()))
                                          .contains(event + QStringLiteral("\tcombo box\t") + after),
                                      qPrintable(heard), 10000);
        listener.kill();
        listener.waitForFinished();
        mailwick.terminate();
        QVERIFY(mailwick.waitForFinished(20000));
    }

    void everyControlHasAName_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("comboLabels");
        QTest::addRow("options") << "-Options"
            << QStringList{"options", "apply", "cancel", "Animate", "Time-out after", "Time-out seconds",
                           "Message file extension", "Dialog Style", "Color", "Initial Position",
                           "Subsequent Positions", "Opacity", "Pause while pointed at",
                           "Quiet while a window is full screen", "Badge shows", "Accounts..."}
            // The auto skin list has no label but its frame's; its description says it.
            << QStringList{"Badge shows: Unread mail is counted in watched Maildirs and mail accounts; without them the "
                           "badge counts the kept messages",
                           "Dialog Style", "Initial Position", "Subsequent Positions",
                           "Looks: Auto skin match"};
        QTest::addRow("report") << "-Report"
            << QStringList{"bulletin board", "Kept messages", "Re-Notify (Enter)",
                           "Resize Left [+Shift] (Alt + Shift/Ctrl + Left)", "Strech Vertically (F6)",
                           "About Mailwick (F1)", "Minimize (Shift + F11)", "Close (Ctrl + W)"}
            << QStringList();
        QTest::addRow("about") << "-About"
            << QStringList{"about", "Close", "About Mailwick", "release notes", "donations (web)"}
            << QStringList();
        QTest::addRow("history") << "-Vantor" << QStringList{"new mail vantor"} << QStringList();
    }

    void everyControlHasAName()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, names);
        QFETCH(QStringList, comboLabels);
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"),
                      "From: Ann <ann@example.org>\nSubject: Kept\n\n");
        QProcess mailwick;
        mailwick.setProcessEnvironment(accessibleEnvironment());
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {start});
        QVERIFY(mailwick.waitForStarted());
        const QList<Node> nodes = waitForAccessibleName(mailwick.processId(), names.first());
        for (const QString &name : names)
            QVERIFY2(findAccessible(nodes, name), qPrintable(name));
        QCOMPARE(unnamed(nodes), QStringList());
        // A top-level window is a frame: a reader announces it and finds it in its window list.
        for (const Node &n : nodes)
            if (n.depth == 1)
                QVERIFY2(n.role == QLatin1String("frame"), qPrintable(n.name + QStringLiteral(" is a ") + n.role));
        QStringList labels;
        for (const Node &n : nodes)
            if (n.role == QLatin1String("combo box"))
                labels << n.labelledBy.value(0) + (n.description.isEmpty() ? QString() : QStringLiteral(": ") + n.description);
        QCOMPARE(labels, comboLabels);
        // Picture labels that act as buttons are buttons that press.
        for (const Node &n : nodes)
            if (n.role == QLatin1String("label") && n.name.contains(QLatin1String("Close")))
                QFAIL(qPrintable(n.name + QStringLiteral(" is a label, not a button")));
        mailwick.terminate();
        QVERIFY(mailwick.waitForFinished(20000));
    }
};

MAILWICK_TEST_MAIN(ScreenReaderTest)
#include "tst_screenreader.moc"
