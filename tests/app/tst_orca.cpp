// What Orca, a real screen reader, says of the program's windows: read from its debug log
// while it runs on a display and bus of the test's own.
#include "ScreenReader.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "records/Folders.h"
#include "settings/Settings.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

using namespace mailwick;
using namespace mailwick::test;

class OrcaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!ScreenReader::available())
            MAILWICK_SKIP_MISSING("needs orca, speech-dispatcher, Xvfb, openbox and the AT-SPI bindings");
        QVERIFY2(m_reader.start(), "Orca did not come up");
    }

    void init() { clearSettingsAndData(); }

    void cleanup()
    {
        for (QProcess *program : std::as_const(m_programs)) {
            program->terminate();
            if (!program->waitForFinished(20000))
                program->kill();
        }
        qDeleteAll(m_programs);
        m_programs.clear();
    }

    // A notification is said once, as it appears, without taking the focus: its sender and
    // subject, then whom it is for. A second notification fences the first: whatever the
    // reader said of the first came before it.
    void notificationIsSaidOnce()
    {
        const qsizetype mark = m_reader.said().size();
        start({QStringLiteral("/m=") + message("a.eml", "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Lunch at noon\n\n")});
        QVERIFY(m_reader.waitUntilSaid(mark, QStringLiteral("New mail from Ann <ann@example.org>: Lunch at noon")));
        start({QStringLiteral("/m=") + message("b.eml", "From: Cid <cid@example.org>\nTo: carol@example.org\nSubject: Minutes\n\n")});
        QVERIFY(m_reader.waitUntilSaid(mark, QStringLiteral("To carol@example.org")));

        const QStringList said = m_reader.said().mid(mark);
        const QString heard = said.join(QStringLiteral(" | "));
        QCOMPARE(said.filter(QStringLiteral("Lunch at noon")).size(), 1);
        QVERIFY2(said.filter(QStringLiteral("Lunch at noon")).first().startsWith(QLatin1String("notification")), qPrintable(heard));
        QVERIFY2(said.filter(QStringLiteral("bob@example.org")) == QStringList{QStringLiteral("To bob@example.org.")}, qPrintable(heard));
        QCOMPARE(said.filter(QStringLiteral("Minutes")).size(), 1);
    }

    // The resident service keeps its next dialog built and hidden, and hands every notification
    // to one: the first it shows is said once, as later ones and those of a new window are.
    void residentServiceSaysEachNotificationOnce()
    {
        QProcess *service = start({QStringLiteral("-Schedule")});
        QVERIFY2(serviceUp(service->processId()), "the resident service did not start");
        const qsizetype mark = m_reader.said().size();
        start({QStringLiteral("/m=") + message("c.eml", "From: Dee <dee@example.org>\nTo: ed@example.org\nSubject: First served\n\n")});
        QVERIFY(m_reader.waitUntilSaid(mark, QStringLiteral("New mail from Dee <dee@example.org>: First served")));
        QVERIFY(!waitForWindows(QStringLiteral("E-Mailwick"), 1, service->processId(), m_reader.environment()).isEmpty());
        // Whatever was said of the first came before the second, the fence.
        QTest::qWait(2500);
        start({QStringLiteral("/m=") + message("d.eml", "From: Fay <fay@example.org>\nTo: gus@example.org\nSubject: Second served\n\n")});
        QVERIFY(m_reader.waitUntilSaid(mark, QStringLiteral("To gus@example.org")));
        QCOMPARE(waitForWindows(QStringLiteral("E-Mailwick"), 2, service->processId(), m_reader.environment()).size(), 2);
        QTest::qWait(2500);

        const QStringList said = m_reader.said().mid(mark);
        const QString heard = said.join(QStringLiteral(" | "));
        QVERIFY2(said.filter(QStringLiteral("First served")).size() == 1, qPrintable(heard));
        QVERIFY2(said.filter(QStringLiteral("ed@example.org")).size() == 1, qPrintable(heard));
        QVERIFY2(said.filter(QStringLiteral("Second served")).size() == 1, qPrintable(heard));
    }

    // A long sender and subject are said whole, with the address, once, and never cut.
    void longSenderAndSubjectAreSaidWholeOnce()
    {
        const QString sender = QStringLiteral("Alexandra Konstantinovna Rozhdestvenskaya <alexandra.rozhdestvenskaya@example.org>");
        const QString subject = QStringLiteral("Invoice 2024-0117 for the spring catalogue and the shipping of the samples");
        const qsizetype mark = m_reader.said().size();
        start({QStringLiteral("/m=") + message("e.eml", "To: bob@example.org\n\n"), QStringLiteral("/f=") + sender,
               QStringLiteral("/s=") + subject});
        QVERIFY(m_reader.waitUntilSaid(mark, QStringLiteral("New mail from %1: %2").arg(sender, subject)));
        // Whatever was said of it came before the fence.
        start({QStringLiteral("/m=") + message("f.eml", "From: Cid <cid@example.org>\nTo: carol@example.org\nSubject: Fence\n\n")});
        QVERIFY(m_reader.waitUntilSaid(mark, QStringLiteral("To carol@example.org")));
        const QStringList said = m_reader.said().mid(mark);
        const QString heard = said.join(QStringLiteral(" | "));
        QVERIFY2(said.filter(QStringLiteral("rozhdestvenskaya@example.org")).size() == 1, qPrintable(heard));
        QVERIFY2(said.filter(QStringLiteral("shipping of the samples")).size() == 1, qPrintable(heard));
        QVERIFY2(said.filter(QStringLiteral("Rozhdestv...")).isEmpty(), qPrintable(heard));
    }

    // The quiet-time summary takes no focus, yet it is said as it appears.
    void quietSummaryIsSaidAsItAppears()
    {
        // A quiet time over but not yet summed up: the next message brings the summary.
        QVERIFY(writeSetting(setting::QuietSince, QStringLiteral("1000")));
        QVERIFY(writeSetting(setting::QuietUntil, QStringLiteral("1060")));
        QVERIFY(writeSetting(setting::QuietMessages, QStringLiteral("1")));
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), "Subject: kept meanwhile\n\n");
        const qsizetype mark = m_reader.said().size();
        start({QStringLiteral("/f=Ann"), QStringLiteral("/s=Now")});
        QVERIFY2(m_reader.waitUntilSaid(mark, QStringLiteral("1 message arrived while quiet.")),
                 qPrintable(m_reader.said().mid(mark).join(QStringLiteral(" | "))));
    }

    // A flood of watched mail whose count rises while its box is open: once no more come, the
    // box is said again with the count it shows at the end, and a count it showed before is
    // not the last word on it.
    void floodIsSaidWithItsFinalCount()
    {
        const QString maildir = temporaryRoot() + QStringLiteral("/orca-maildir");
        for (const char *part : {"/new", "/cur", "/tmp"})
            QDir().mkpath(maildir + QLatin1String(part));
        QVERIFY(writeList(setting::WatchFolders, {maildir}));
        QProcess *service = start({QStringLiteral("-Schedule")});
        QVERIFY2(serviceUp(service->processId()), "the resident service did not start");
        // Mail there before the folder's first look is not news: wait for that look.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(dataFolder() + QStringLiteral("/watched")).entryList({QStringLiteral("*.state")}, QDir::Files).isEmpty(), 20000);
        const qsizetype mark = m_reader.said().size();
        // More than the flood rule's five at once, so that each delivery is a flood of its own
        // however slowly the box shows.
        const auto deliver = [&maildir](int from, int count) {
            for (int i = from; i < from + count; ++i)
                writeTestFile(maildir + QStringLiteral("/tmp/orca.%1").arg(i), "From: Ann Lee <ann@example.org>\nSubject: Flood\n\n");
            for (int i = from; i < from + count; ++i)
                QFile::rename(maildir + QStringLiteral("/tmp/orca.%1").arg(i), maildir + QStringLiteral("/new/orca.%1").arg(i));
        };
        deliver(0, 6);
        QVERIFY(!waitForWindows(QStringLiteral("Mailwick"), 1, service->processId(), m_reader.environment()).isEmpty());
        QVERIFY2(m_reader.waitUntilSaid(mark, QStringLiteral("6 new messages in %1").arg(maildir)),
                 qPrintable(m_reader.said().mid(mark).join(QStringLiteral(" | "))));
        deliver(6, 9);
        const QString final = QStringLiteral("15 new messages in %1 from Ann Lee").arg(maildir);
        QVERIFY2(m_reader.waitUntilSaid(mark, final), qPrintable(m_reader.said().mid(mark).join(QStringLiteral(" | "))));
        // Longer than the flood's settling: nothing said of the box after its final count.
        QTest::qWait(3000);
        const QStringList said = m_reader.said().mid(mark);
        const QString heard = said.join(QStringLiteral(" | "));
        const QStringList counts = said.filter(QRegularExpression(QStringLiteral("\\d+ new messages? in ")));
        QVERIFY2(!counts.isEmpty() && counts.last().contains(final), qPrintable(heard));
    }

    // A drop-down list reached from its label's access key says its value, and each value it
    // is changed to with the list closed.
    void dropDownSaysItsValue_data()
    {
        QTest::addColumn<QString>("accessKey");
        QTest::addColumn<QString>("spokenName");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("changedTo");
        QTest::addRow("initial position") << "alt+i" << "Initial Position combo box" << "Upper Right Corner" << "Up" << "Lower Right Corner";
        QTest::addRow("subsequent positions") << "alt+s" << "Subsequent Positions combo box" << "Spread Vertically" << "Up" << "Spread Horizontally";
        QTest::addRow("dialog style") << "alt+d" << "Dialog Style combo box" << "Beveled" << "Up" << "Flat";
    }

    void dropDownSaysItsValue()
    {
        QFETCH(QString, accessKey);
        QFETCH(QString, spokenName);
        QFETCH(QString, value);
        QFETCH(QString, key);
        QFETCH(QString, changedTo);
        QProcess *options = start({QStringLiteral("-Options")});
        const QStringList windows = waitForWindows(QStringLiteral("Options"), 1, options->processId(), m_reader.environment());
        QVERIFY(!windows.isEmpty());
        QVERIFY(m_reader.waitUntilSaid(0, QStringLiteral("Options frame")));

        qsizetype mark = m_reader.said().size();
        pressKey(windows.first(), accessKey, m_reader.environment());
        QVERIFY(m_reader.waitUntilSaid(mark, spokenName));
        // The value follows the name, as its own utterance.
        QVERIFY(m_reader.waitUntilSaid(mark, value));
        QStringList said = m_reader.said().mid(mark);
        QVERIFY2(said.indexOf(QRegularExpression(QRegularExpression::escape(spokenName) + QStringLiteral(".*")))
                     < said.indexOf(QRegularExpression(QRegularExpression::escape(value) + QStringLiteral("\\.?"))),
                 qPrintable(said.join(QStringLiteral(" | "))));

        mark = m_reader.said().size();
        pressKey(windows.first(), key, m_reader.environment());
        QVERIFY2(m_reader.waitUntilSaid(mark, changedTo), qPrintable(m_reader.said().mid(mark).join(QStringLiteral(" | "))));
    }

private:
    QString message(const char *name, const char *text)
    {
        return writeTestFile(temporaryRoot() + QStringLiteral("/filter/") + QLatin1String(name), text);
    }

    // The resident service is up once its hidden report window exists, and idle a moment later,
    // with its next dialogs built.
    bool serviceUp(qint64 pid)
    {
        for (int i = 0; i < 100; ++i) {
            if (!runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid),
                                                     QStringLiteral("--name"), QStringLiteral("^Bulletin Board$")},
                         m_reader.environment()).trimmed().isEmpty()) {
                QTest::qWait(1000);
                return true;
            }
            QTest::qWait(200);
        }
        return false;
    }

    QProcess *start(const QStringList &arguments)
    {
        auto *program = new QProcess;
        m_programs << program;
        program->setProcessEnvironment(m_reader.environment());
        program->start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
        program->waitForStarted();
        return program;
    }

    ScreenReader m_reader;
    QList<QProcess *> m_programs;
};

MAILWICK_TEST_PLAIN_MAIN(OrcaTest)
#include "tst_orca.moc"
