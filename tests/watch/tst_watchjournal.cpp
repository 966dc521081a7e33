// The journal of a watched folder's copies: what a start makes of the entries a service killed
// at any moment left behind.
#include "watch/WatchJournal.h"

#include <QTemporaryDir>
#include <QTest>

using namespace mailwick;

namespace {

// Builds an entry for key whose copy has the given file name and inode on device 8; the last field
// false means no told line has marked it yet. The recovery check in halfDoneEntries accepts only
// device 8, so every entry made here passes that part.
JournalEntry named(const QByteArray &key, const char *file, quint64 inode)
{
    return {key, QString::fromLatin1(file), 8, inode, false};
}

} // namespace

// Each row of the recovery test is the journal text a kill left behind plus the inodes that hold
// their names on disk; recovery must sort each entry into kept or dropped and count the kept ones
// still untold.
class WatchJournalTest : public QObject {
    Q_OBJECT
private slots:
    // Each moment a kill can come: the lines written by then, and what is on the disk.
    void halfDoneEntries_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QList<quint64>>("namedInodes"); // inodes that hold their names now
        // Keys of the entries recovery keeps, in journal order.
        QTest::addColumn<QByteArrayList>("kept");
        // How many kept entries no told line has marked.
        QTest::addColumn<int>("untold");
        // Keys of the entries recovery gives up, in journal order.
        QTest::addColumn<QByteArrayList>("dropped");

        // Two whole entry lines; the rows join, cut or follow them with told lines.
        const QByteArray a = journalLine(named("/1.a", "message_1.MSG", 11));
        const QByteArray b = journalLine(named("/2.b", "message_2.MSG", 12));
        QTest::addRow("nothing written") << QByteArray() << QList<quint64>{} << QByteArrayList{} << 0 << QByteArrayList{};
        // Without its last three bytes the line has no end and counts as unwritten: neither kept
        // nor dropped, even though inode 11 holds its name.
        QTest::addRow("intent cut short") << a.left(a.size() - 3) << QList<quint64>{11} << QByteArrayList{} << 0
                                          << QByteArrayList{};
        // A whole line whose inode holds no name is dropped, not just ignored.
        QTest::addRow("intent written, copy never named") << a << QList<quint64>{} << QByteArrayList{} << 0
                                                          << QByteArrayList{"/1.a"};
        // Inode 99 is not the entry's inode 11, so the name on disk belongs to another file and
        // the entry is dropped.
        QTest::addRow("name held by another file") << a << QList<quint64>{99} << QByteArrayList{} << 0
                                                   << QByteArrayList{"/1.a"};
        QTest::addRow("named, not known, not told") << a << QList<quint64>{11} << QByteArrayList{"/1.a"} << 1
                                                    << QByteArrayList{};
        QTest::addRow("named and told") << a + toldLine("/1.a") << QList<quint64>{11} << QByteArrayList{"/1.a"} << 0
                                        << QByteArrayList{};
        // Each entry is judged alone: a is kept, b is dropped because inode 12 holds no name.
        QTest::addRow("group: one named, the next not yet")
            << a + b << QList<quint64>{11} << QByteArrayList{"/1.a"} << 1 << QByteArrayList{"/2.b"};
        // A told line missing its final byte counts as unwritten, so the kept entry stays untold.
        QTest::addRow("told line cut short") << a + toldLine("/1.a").chopped(1) << QList<quint64>{11}
                                             << QByteArrayList{"/1.a"} << 1 << QByteArrayList{};
        QTest::addRow("told before named is no entry") << toldLine("/1.a") << QList<quint64>{11} << QByteArrayList{} << 0
                                                       << QByteArrayList{};
        // Its first name was taken by another process: the last one counts.
        QTest::addRow("named again")
            << a + journalLine(named("/1.a", "message_3.MSG", 11)) << QList<quint64>{11} << QByteArrayList{"/1.a"} << 1
            << QByteArrayList{};
        // Lines that do not parse are skipped without costing the good lines around them.
        QTest::addRow("damaged line among good ones")
            << a + "named x\nrubbish\n" + b << QList<quint64>{11, 12} << QByteArrayList{"/1.a", "/2.b"} << 2
            << QByteArrayList{};
    }
    void halfDoneEntries()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QList<quint64>, namedInodes);
        QFETCH(QByteArrayList, kept);
        QFETCH(int, untold);
        QFETCH(QByteArrayList, dropped);
        // The check answers from namedInodes and device 8; for inode 11 the file name must also
        // start with message_.
        const JournalRecovery recovery = recoverJournal(parseWatchJournal(lines), [&](const JournalEntry &entry) {
            return namedInodes.contains(entry.inode) && entry.device == 8
                   && (entry.inode != 11 || entry.fileName.startsWith(QLatin1String("message_")));
        });
        QByteArrayList keptKeys, droppedKeys;
        for (const JournalEntry &entry : recovery.kept)
            keptKeys.append(entry.key);
        for (const JournalEntry &entry : recovery.dropped)
            droppedKeys.append(entry.key);
        QCOMPARE(keptKeys, kept);
        QCOMPARE(recovery.untold(), untold);
        QCOMPARE(droppedKeys, dropped);
    }

    // Keys and names with spaces, line ends and percent signs survive the file.
    void oddKeysRoundTrip()
    {
        // A key holding a space, a line end, a percent sign and a colon, and a file name with a
        // space, must come back unchanged.
        const JournalEntry entry{QByteArray(".Odd name/1 2\n%3:x"), QStringLiteral("message_7.e ml"), 1, 2, false};
        // The told line merges into its entry: one entry, not two.
        const QList<JournalEntry> read = parseWatchJournal(journalLine(entry) + toldLine(entry.key));
        QCOMPARE(read.size(), 1);
        JournalEntry told = entry;
        told.told = true;
        QCOMPARE(read.first(), told);
    }

    // The open journal: appended, emptied to what is still wanted, read back as written.
    void appendAndReset()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.journal"));
        const JournalEntry a = named("0:aa", "message_1.MSG", 1);
        const JournalEntry b = named("99:bb", "message_2.MSG", 2);
        // Reads the file straight from disk, apart from the journal object; a file that will not
        // open reads as no entries.
        const auto read = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? parseWatchJournal(file.readAll()) : QList<JournalEntry>{};
        };
        {
            // The scope closes the journal before the last read, so that read shows what was
            // written to the file.
            WatchJournal journal;
            QVERIFY(journal.open(path));
            QVERIFY(journal.named({a, b}));
            // The file still holds two entries, the first now marked told.
            QVERIFY(journal.told({a.key}));
            QCOMPARE(read().size(), 2);
            QVERIFY(read().first().told);
            // reset rewrites the file to hold only the entries given.
            QVERIFY(journal.reset({b}));
            QCOMPARE(read(), QList<JournalEntry>{b});
            QVERIFY(journal.reset({}));
            QCOMPARE(QFileInfo(path).size(), 0);
            // Appending still works after a reset to nothing.
            QVERIFY(journal.named({a}));
        }
        QCOMPARE(read(), QList<JournalEntry>{a});
    }

    // Same offset and text give the same key; another text or another offset gives another.
    void mboxKeysTellMessagesApart()
    {
        QCOMPARE(mboxMessageKey(10, "From a\nSubject: x\n"), mboxMessageKey(10, "From a\nSubject: x\n"));
        QVERIFY(mboxMessageKey(10, "From a\nSubject: x\n") != mboxMessageKey(10, "From a\nSubject: y\n"));
        QVERIFY(mboxMessageKey(10, "From a\n") != mboxMessageKey(11, "From a\n"));
    }
};

QTEST_GUILESS_MAIN(WatchJournalTest)
#include "tst_watchjournal.moc"
