/*
 * Checks how incoming message files are taken over into the messages folder under free message_N
 * names, and how texts are kept there directly. Each test starts from cleared settings and data
 * and writes its sources under the temporary root's incoming folder. It then calls
 * takeOverMessageFile, createFacePictureFile or keepMessageTexts and inspects both the messages
 * folder and the original. The concurrency and kill tests drive a separate worker process through
 * a ready/go handshake on its standard streams, and read back one tab-separated source and target
 * line per file.
 */
#include "TestEnvironment.h"
#include "records/Folders.h"
#include "records/MessageFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace mailwick;

namespace {

using test::contentOf;

// Builds a path in the temporary root's incoming folder; with no argument it names the default
// source new.eml.
QString incoming(const QString &name = QStringLiteral("new.eml"))
{
    return test::temporaryRoot() + QStringLiteral("/incoming/") + name;
}

} // namespace

namespace {

// Root's override of file permissions laid down for a while, and taken up again after.
class WithoutFileReadingOverride {
public:
    WithoutFileReadingOverride()
    {
        // Only root needs the change: for any other effective user nothing is touched and held()
        // is already true.
        if (::geteuid() != 0)
            return;
        // The current sets are saved first so the destructor can put back exactly these; if
        // reading them fails, nothing is changed.
        m_changed = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_changed)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // Each capability number picks its 32-bit word with cap / 32 and its bit with cap % 32.
        // Only the effective set is lowered, so the permitted set still allows raising them again
        // in the destructor.
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        // m_changed ends true only when the lowered set was actually applied.
        m_changed = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    // Restores the saved sets only if the lowering took effect; a failing restore is ignored,
    // since a destructor has no way to report it.
    ~WithoutFileReadingOverride()
    {
        if (m_changed)
            (void)::syscall(SYS_capset, &m_header, m_saved);
    }
    // Copying is deleted so two objects never restore the same saved sets.
    WithoutFileReadingOverride(const WithoutFileReadingOverride &) = delete;
    WithoutFileReadingOverride &operator=(const WithoutFileReadingOverride &) = delete;
    // Whether permissions hold for this process now.
    bool held() const { return ::geteuid() != 0 || m_changed; }

private:
    // Version 3 of the interface carries two data words, which is why the saved and lowered arrays
    // have two entries; pid 0 means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

} // namespace

class TakeOverTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::clearSettingsAndData(); }

    // Rows give the names already present in the folder, the extension asked for and the name the
    // take-over must choose.
    void numbering_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::addRow("first message") << QStringList() << "MSG" << "message_1.MSG";
        QTest::addRow("gap is reused") << QStringList{"message_1.MSG", "message_3.MSG"} << "MSG"
                                       << "message_2.MSG";
        QTest::addRow("extension setting") << QStringList() << "eml" << "message_1.eml";
        QTest::addRow("other extensions do not take a number")
            << QStringList{"message_1.eml"} << "MSG" << "message_1.MSG";
        // An empty extension, the word error, or one holding a path all give MSG, as the expected
        // names show.
        QTest::addRow("empty extension") << QStringList() << "" << "message_1.MSG";
        QTest::addRow("error extension") << QStringList() << "error" << "message_1.MSG";
        QTest::addRow("extension with a path") << QStringList() << "/../x" << "message_1.MSG";
        // A trailing slash marks a folder and a trailing @ a dangling link; numbering() creates
        // these instead of plain files, and each still blocks its number.
        QTest::addRow("a folder takes its number")
            << QStringList{"message_1.MSG/"} << "MSG" << "message_2.MSG";
        // A dangling link is no file to a plain test, but creating through it would write
        // outside the folder.
        QTest::addRow("a dangling link takes its number")
            << QStringList{"message_1.MSG@"} << "MSG" << "message_2.MSG";
        // Only names the numbering writes hold a number.
        QTest::addRow("names the numbering never writes")
            << QStringList{"message_01.MSG", "message_+1.MSG", "message_1.MSG.bak",
                           "message_.MSG", "message_99999999999.MSG"}
            << "MSG" << "message_1.MSG";
        // Two names that differ only in case would be one message to every reader that
        // ignores case (the extension match, a mail program, a copy to another file system).
        QTest::addRow("extension setting changed case")
            << QStringList{"message_1.MSG"} << "msg" << "message_2.msg";
        // Case is ignored when matching: message_1.msg and message_2.Msg occupy 1 and 2 for MSG,
        // so the next is 3.
        QTest::addRow("kept under a lower-case extension")
            << QStringList{"message_1.msg", "message_2.Msg"} << "MSG" << "message_3.MSG";
        QTest::addRow("upper-case name") << QStringList{"MESSAGE_1.MSG"} << "MSG" << "message_2.MSG";
        // Builds message_1 to message_300 with 257 left out: the first row expects the gap at 257,
        // then 257 is added and the next free number is 301.
        QStringList run;
        for (int n = 1; n <= 300; ++n) {
            if (n != 257)
                run.append(QStringLiteral("message_%1.MSG").arg(n));
        }
        QTest::addRow("a gap far up a long run") << run << "MSG" << "message_257.MSG";
        run.append(QStringLiteral("message_257.MSG"));
        QTest::addRow("after a long run") << run << "MSG" << "message_301.MSG";
    }
    void numbering()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, extension);
        const QString folder = messagesFolder();
        QDir().mkpath(folder);
        // Each present name gets its own content so later checks can tell that none was
        // overwritten.
        for (const QString &name : present) {
            if (name.endsWith(QLatin1Char('/')))
                QDir().mkpath(folder + name);
            else if (name.endsWith(QLatin1Char('@')))
                QFile::link(incoming(QStringLiteral("victim")), folder + name.chopped(1));
            else
                test::writeTestFile(folder + name, "kept " + name.toUtf8());
        }
        const QString source = test::writeTestFile(incoming(), "Subject: new\n\nbody\n");

        // The returned path is the copy: the original must be gone and its bytes unchanged in the
        // copy.
        const QString taken = takeOverMessageFile(source, extension);
        QFETCH(QString, expected);
        QCOMPARE(taken, folder + expected);
        QCOMPARE(contentOf(taken), QByteArray("Subject: new\n\nbody\n"));
        QVERIFY(!QFile::exists(source));
        for (const QString &name : present) {
            // Folders and links have no content of their own to compare, so only plain files are
            // checked.
            if (!name.endsWith(QLatin1Char('/')) && !name.endsWith(QLatin1Char('@')))
                QCOMPARE(contentOf(folder + name), "kept " + name.toUtf8());
        }
        QVERIFY(!QFile::exists(incoming(QStringLiteral("victim"))));
    }

    void createsTheMessagesFolder()
    {
        // The folder is absent after init(), so this shows the take-over creates it.
        QVERIFY(!QFileInfo::exists(messagesFolder()));
        const QString source = test::writeTestFile(incoming(), "A: 1\n");
        QCOMPARE(takeOverMessageFile(source, QStringLiteral("MSG")), messagesFolder() + QStringLiteral("message_1.MSG"));
    }

    // Nothing moves for a missing file or one that is already in the folder, however its
    // path is spelt; a re-notified message stays where it is.
    void nothingMoves_data()
    {
        QTest::addColumn<QString>("path");
        // Every row but the last two spells message_7.MSG, which nothingMoves writes itself before
        // the call.
        const QString inFolder = messagesFolder() + QStringLiteral("message_7.MSG");
        QTest::addRow("in the folder") << inFolder;
        // Extra slashes and dot segments must still resolve to the folder's own file so it is not
        // copied onto a new number.
        QTest::addRow("double slash") << QString(inFolder).replace(QStringLiteral("/messages/"), QStringLiteral("//messages//"));
        QTest::addRow("dot segments")
            << QString(inFolder).replace(QStringLiteral("/messages/"), QStringLiteral("/messages/../messages/./"));
        QTest::addRow("missing file") << incoming(QStringLiteral("none.eml"));
        QTest::addRow("folder") << test::temporaryRoot();
    }
    void nothingMoves()
    {
        QFETCH(QString, path);
        test::writeTestFile(messagesFolder() + QStringLiteral("message_7.MSG"), "seven");
        // The path comes back exactly as given, and the folder still holds only message_7 with its
        // original content.
        QCOMPARE(takeOverMessageFile(path, QStringLiteral("MSG")), path);
        QCOMPARE(QDir(messagesFolder()).entryList(QDir::Files), QStringList{"message_7.MSG"});
        QCOMPARE(contentOf(messagesFolder() + QStringLiteral("message_7.MSG")), QByteArray("seven"));
    }

    // A message path that is a link is not taken over: nothing is copied through it and
    // neither the link nor its target is deleted.
    void linkedMessageStays()
    {
        const QString secret = test::writeTestFile(test::temporaryRoot() + QStringLiteral("/private/secret"),
                                                   "From: not for the report\n");
        const QString link = incoming(QStringLiteral("link.eml"));
        QDir().mkpath(QFileInfo(link).absolutePath());
        // QFile::link fails when the name already exists, so any earlier file is cleared first.
        QFile::remove(link);
        QVERIFY(QFile::link(secret, link));
        QCOMPARE(takeOverMessageFile(link, QStringLiteral("MSG")), link);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contentOf(secret), QByteArray("From: not for the report\n"));
        // No copy was made from the link target.
        QVERIFY(QDir(messagesFolder()).entryList(QDir::Files).isEmpty());
    }

    void trailingBlankOfARequestPath()
    {
        const QString source = test::writeTestFile(incoming(), "A: 1\n");
        // Two trailing blanks are dropped before the path is resolved, so the original is found
        // and moved.
        const QString taken = takeOverMessageFile(source + QStringLiteral("  "), QStringLiteral("MSG"));
        QCOMPARE(taken, messagesFolder() + QStringLiteral("message_1.MSG"));
        QVERIFY(!QFile::exists(source));
    }

    // An unreadable original is neither copied nor deleted, and leaves no empty file behind.
    void unreadableOriginalStays()
    {
        // Root reads every file through two capabilities: without them it meets the mode too.
        const WithoutFileReadingOverride asAnyUser;
        QVERIFY(asAnyUser.held());
        const QString source = test::writeTestFile(incoming(), "A: 1\n");
        // Leaves only the owner's write bit, so reading fails for the owner too while root's
        // override is lowered.
        QFile::setPermissions(source, QFileDevice::WriteOwner);
        // Returning the source unchanged signals that no take-over happened.
        QCOMPARE(takeOverMessageFile(source, QStringLiteral("MSG")), source);
        QVERIFY(QFile::exists(source));
        // No empty copy may remain from a target that was created before the read failed.
        QVERIFY(QDir(messagesFolder()).entryList(QDir::Files).isEmpty());
    }

    void facePictureNumbers()
    {
        QVERIFY(!QFileInfo::exists(facesFolder()));
        // Face pictures use the same message_N numbering with a bmp extension in their own folder:
        // the first is 1, then with 3 written by hand the next calls fill 2 and skip to 4.
        const QString first = createFacePictureFile();
        QCOMPARE(first, facesFolder() + QStringLiteral("message_1.bmp"));
        QVERIFY(QFile::exists(first));
        test::writeTestFile(facesFolder() + QStringLiteral("message_3.bmp"), "three");
        QCOMPARE(createFacePictureFile(), facesFolder() + QStringLiteral("message_2.bmp"));
        QCOMPARE(createFacePictureFile(), facesFolder() + QStringLiteral("message_4.bmp"));
        QCOMPARE(contentOf(facesFolder() + QStringLiteral("message_3.bmp")), QByteArray("three"));
    }

    // Eight processes take over 50 files each at the same moment: every file arrives once,
    // under its own number, with its own content, and every original is gone.
    void concurrentTakeOver()
    {
        // 8 × 50 gives 400 files, so the folder must end with exactly message_1 to message_400.
        constexpr int processes = 8;
        constexpr int filesEach = 50;
        QList<QProcess *> workers;
        for (int p = 0; p < processes; ++p) {
            auto *worker = new QProcess(this);
            // Each worker gets its own incoming folder, a file count and a tag that names its
            // files.
            worker->start(QStringLiteral(TAKEOVER_WORKER),
                          {incoming(QStringLiteral("p%1").arg(p)), QString::number(filesEach),
                           QStringLiteral("p%1").arg(p)});
            workers.append(worker);
        }
        for (QProcess *worker : workers) {
            QVERIFY(worker->waitForStarted());
            // Waiting for the ready line from every worker before sending go makes all eight start
            // their take-overs at nearly the same moment.
            while (!worker->canReadLine())
                QVERIFY(worker->waitForReadyRead(30000));
            QCOMPARE(worker->readLine(), QByteArray("ready\n"));
        }
        for (QProcess *worker : workers)
            worker->write("go\n");

        QSet<QString> taken;
        for (QProcess *worker : workers) {
            QVERIFY(worker->waitForFinished(60000));
            QCOMPARE(worker->exitCode(), 0);
            const QList<QByteArray> lines = worker->readAllStandardOutput().trimmed().split('\n');
            QCOMPARE(lines.size(), filesEach);
            for (const QByteArray &line : lines) {
                const QList<QByteArray> parts = line.split('\t');
                QCOMPARE(parts.size(), 2);
                const QString source = QString::fromUtf8(parts[0]);
                const QString target = QString::fromUtf8(parts[1]);
                QVERIFY2(target.startsWith(messagesFolder()), qPrintable(target));
                // A target reported twice would mean two processes chose the same number.
                QVERIFY2(!taken.contains(target), qPrintable(target));
                taken.insert(target);
                QVERIFY(!QFile::exists(source));
                // The content names the file it came from.
                const QString tag = QFileInfo(source).completeBaseName().replace(QLatin1Char('_'), QLatin1Char(' '));
                QVERIFY(contentOf(target).startsWith("Subject: " + tag.toUtf8() + "\n\n"));
            }
        }
        qDeleteAll(workers);

        QStringList expected;
        for (int n = 1; n <= processes * filesEach; ++n)
            expected.append(QStringLiteral("message_%1.MSG").arg(n));
        // Both lists are sorted because directory order is not numeric order; equality proves
        // there are no gaps and no extra files.
        QStringList present = QDir(messagesFolder()).entryList(QDir::Files);
        present.sort();
        expected.sort();
        QCOMPARE(present, expected);
        QCOMPARE(taken.size(), processes * filesEach);
    }

    // A process killed at any moment of its take-overs loses no message and leaves no partial
    // one: every original is still there or whole in the messages folder (or both, when the
    // kill fell between naming the copy and deleting the original), and nothing else is.
    void killedTakeOverLosesNothing()
    {
        constexpr int files = 4;
        constexpr int lines = 600000; // a few megabytes each: a copy is many writes
        const auto expectedContent = [](const QString &tag, int i) {
            const QByteArray line = (tag + QLatin1Char(' ') + QString::number(i)).toUtf8() + '\n';
            // The expected content is a Subject line followed by the numbered line repeated lines
            // times, so a truncated copy never matches it.
            return "Subject: " + line + '\n' + line.repeated(lines);
        };
        qint64 runMs = 0;
        constexpr int kKills = 8;
        // Round k = -1 runs undisturbed to time a full run; rounds 0 to 7 kill after k eighths of
        // it, for instance after 300 ms in round 3 when the full run took 800 ms.
        for (int k = -1; k < kKills; ++k) {
            // Each round starts from an empty folder and uses its own tag, k0 to k8, so contents
            // of different rounds never mix.
            test::clearSettingsAndData();
            const QString tag = QStringLiteral("k%1").arg(k + 1);
            QProcess worker;
            worker.start(QStringLiteral(TAKEOVER_WORKER),
                         {incoming(tag), QString::number(files), tag, QString::number(lines)});
            QVERIFY(worker.waitForStarted());
            while (!worker.canReadLine())
                QVERIFY(worker.waitForReadyRead(30000));
            QCOMPARE(worker.readLine(), QByteArray("ready\n"));
            worker.write("go\n");
            QElapsedTimer clock;
            clock.start();
            if (k < 0) { // the first round measures an undisturbed run
                QVERIFY(worker.waitForFinished(60000));
                runMs = clock.elapsed();
                qInfo("an undisturbed run took %lld ms", runMs);
            } else {
                QTest::qWait(int(runMs * k / kKills));
                worker.kill();
                worker.waitForFinished(); // false when it had finished already
            }

            QHash<QByteArray, int> arrived;
            const QDir messages(messagesFolder());
            // Hidden and system entries are listed too, so a temporary or half-written file under
            // another name fails the name check.
            for (const QString &name : messages.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                QVERIFY2(QRegularExpression(QStringLiteral("^message_\\d+\\.MSG$")).match(name).hasMatch(),
                         qPrintable(name));
                // Counts each whole-file content, so a duplicate copy of one original shows as 2.
                arrived[contentOf(messages.filePath(name))] += 1;
            }
            int whole = 0;
            for (int i = 0; i < files; ++i) {
                const QByteArray content = expectedContent(tag, i);
                const QString source = incoming(tag) + QStringLiteral("/%1_%2.eml").arg(tag).arg(i);
                const bool kept = QFile::exists(source);
                if (kept)
                    QCOMPARE(contentOf(source), content);
                // An original that is gone must have arrived exactly once; one still present may
                // have arrived at most once.
                QVERIFY2(kept || arrived.value(content) == 1, qPrintable(source));
                QVERIFY(arrived.value(content) <= 1);
                whole += arrived.value(content);
            }
            // Every file in the folder must be one of the expected whole contents; a partial copy
            // would match none and make the totals differ.
            QCOMPARE(whole, int(messages.entryList(QDir::Files | QDir::Hidden | QDir::System).size()));
        }
    }

    // A flood's messages kept at once: free numbers in order, around the ones taken, each whole.
    void keepsManyAtOnce_data()
    {
        // Rows give the files already present, how many texts to keep, the extension and the names
        // expected in order.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("named");
        QTest::addRow("empty folder") << QStringList{} << 3 << QStringLiteral("MSG")
                                      << QStringList{"message_1.MSG", "message_2.MSG", "message_3.MSG"};
        // An empty extension gives MSG names, and the kept texts take 2, 4 and 5 around 1 and 3.
        QTest::addRow("around taken numbers") << QStringList{"message_1.MSG", "message_3.MSG"} << 3 << QString()
                                              << QStringList{"message_2.MSG", "message_4.MSG", "message_5.MSG"};
        QTest::addRow("a name in another case counts as taken") << QStringList{"MESSAGE_1.msg"} << 1 << QStringLiteral("MSG")
                                                                << QStringList{"message_2.MSG"};
        QTest::addRow("another extension") << QStringList{"message_1.MSG"} << 2 << QStringLiteral("eml")
                                           << QStringList{"message_1.eml", "message_2.eml"};
        QTest::addRow("nothing to keep") << QStringList{} << 0 << QStringLiteral("MSG") << QStringList{};
    }
    void keepsManyAtOnce()
    {
        QFETCH(QStringList, present);
        QFETCH(int, count);
        QFETCH(QString, extension);
        QFETCH(QStringList, named);
        for (const QString &name : present)
            test::writeTestFile(messagesFolder() + name, "earlier\n");
        QList<QByteArray> contents;
        // Text i carries 100000 × i filler bytes, from 0 for the first up to 200000 for the third,
        // so sizes differ and a mixed-up write shows.
        for (int i = 0; i < count; ++i)
            contents.append("Subject: " + QByteArray::number(i) + "\n\n" + QByteArray(100000 * i, 'x'));
        // The returned paths follow the order of the given texts.
        const QStringList kept = keepMessageTexts(contents, extension);
        QCOMPARE(kept.size(), named.size());
        for (qsizetype i = 0; i < kept.size(); ++i) {
            QCOMPARE(kept[i], messagesFolder() + named[i]);
            QCOMPARE(contentOf(kept[i]), contents[i]);
        }
        for (const QString &name : present)
            QCOMPARE(contentOf(messagesFolder() + name), QByteArray("earlier\n"));
        // The folder holds just the earlier files and the kept ones, with nothing left over from
        // writing.
        QCOMPARE(test::filesIn(messagesFolder()).size(), present.size() + named.size());
    }
};

MAILWICK_TEST_CORE_MAIN(TakeOverTest)
#include "tst_takeover.moc"
