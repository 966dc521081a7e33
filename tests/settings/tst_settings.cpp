/*
 * Tests the settings store: one text file under XDG_CONFIG_HOME with a General group and a Report
 * group. The tests cover value names matched regardless of case, reads that give kSettingError for
 * missing or non-text values, and damaged or unwritable files. They also cover the write turn
 * shared by nested writes, a worker process killed in mid-write, and the helpers that turn text
 * into numbers. init clears the stored settings before each test. writeConfFile puts raw bytes in
 * place, as a hand edit or another process would.
 */
#include "TestEnvironment.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace mailwick;

namespace {
// Any text value: the store treats every name alike.
const SettingName kSample{"Software\\Mailwick", "Sample"};
} // namespace

namespace {

// The folder is made first because init may have removed it; the whole file is replaced.
void writeConfFile(const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    QFile file(settingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::clearSettingsAndData(); }

    // The path is XDG_CONFIG_HOME followed by /Mailwick/Mailwick.conf.
    void fileLivesInConfigFolder()
    {
        QCOMPARE(settingsFilePath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Mailwick/Mailwick.conf"));
    }

    // kMailwickKey values land in General, while the report's values sit under [Report], so CTimeW
    // read from the main key is missing.
    void writeThenRead()
    {
        QVERIFY(writeSetting(SettingsRoot::CurrentUser, kMailwickKey, QStringLiteral("TimeOut"),
                             QStringLiteral("12")));
        QCOMPARE(readSetting(SettingsRoot::CurrentUser, kMailwickKey, QStringLiteral("TimeOut")),
                 QStringLiteral("12"));
        // The report key is a group of its own; the same name there is another value.
        QVERIFY(writeSetting(setting::CTimeW, QStringLiteral("1500")));
        QCOMPARE(readSetting(setting::CTimeW), QStringLiteral("1500"));
        QCOMPARE(readSetting(SettingsRoot::CurrentUser, kMailwickKey, QStringLiteral("CTimeW")),
                 kSettingError);
        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QVERIFY2(contents.contains("[Report]\nCTimeW=1500"), contents.constData());
    }

    // Each text would be misread if stored raw: a comma as a list, outer blanks trimmed, a leading
    // "@" as a stored variant. The Latin-1 row runs from 1 to 255 and leaves out the NUL
    // character.
    void textsThatNeedQuoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("comma") << "/f=Smith, Ann /s=a;b=c";
        QTest::addRow("blanks around") << "  x  ";
        QTest::addRow("at sign first") << "@Variant(x)";
        QTest::addRow("non-ASCII") << QString::fromUtf8("/s=Grüße \u2709");
        QTest::addRow("backslashes") << "C:\\mail\\a.msg";
        QString latin1;
        for (int c = 1; c < 256; ++c)
            latin1 += QChar(c);
        QTest::addRow("every Latin-1 character") << latin1;
        QTest::addRow("line ends and tabs") << "/s=a\r\nb\tc\n";
    }
    void textsThatNeedQuoting()
    {
        QFETCH(QString, text);
        QVERIFY(writeSetting(kSample, text));
        QCOMPARE(readSetting(kSample), text);
    }

    // A stored "error" reads the same as a missing value, so callers cannot tell the two apart.
    void missingOrNotPlainTextReadsError_data()
    {
        QTest::addColumn<QByteArray>("conf");
        QTest::addRow("no file") << QByteArray();
        QTest::addRow("empty value") << QByteArray("[General]\nTimeOut=\n");
        QTest::addRow("a list, not a text") << QByteArray("[General]\nTimeOut=1, 2\n");
        QTest::addRow("a stored number variant") << QByteArray("[General]\nTimeOut=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\f)\n");
        QTest::addRow("the word error") << QByteArray("[General]\nTimeOut=error\n");
    }
    void missingOrNotPlainTextReadsError()
    {
        QFETCH(QByteArray, conf);
        if (!conf.isEmpty())
            writeConfFile(conf);
        QCOMPARE(readSetting(setting::TimeOut), kSettingError);
    }

    // Names match regardless of case for reading. Where two spellings exist, the exact one is
    // read, and a write drops all other spellings of that name.
    void valueNamesIgnoreLetterCase()
    {
        writeConfFile("[General]\ntimeout=10\n[Report]\nctimew=1500\n");
        QCOMPARE(readSetting(setting::TimeOut), QStringLiteral("10"));
        QCOMPARE(readSetting(setting::CTimeW), QStringLiteral("1500"));
        // The exact spelling wins over another.
        writeConfFile("[General]\ntimeout=10\nTimeOut=20\n");
        QCOMPARE(readSetting(setting::TimeOut), QStringLiteral("20"));
        // A write keeps the table's spelling and leaves one value of the name.
        writeConfFile("[General]\ntimeout=10\nTIMEOUT=11\nOpacityLevel=50\n");
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("30")));
        QCOMPARE(readSetting(setting::TimeOut), QStringLiteral("30"));
        const QByteArray contents = test::contentOf(settingsFilePath());
        QVERIFY2(contents.contains("TimeOut=30") && !contents.contains("timeout")
                     && !contents.contains("TIMEOUT") && contents.contains("OpacityLevel=50"),
                 contents.constData());
    }

    // A settings file that cannot be read or written gives "error" and is left as it is; one
    // with damaged lines keeps its good values through a write.
    void hostileSettingsFile_data()
    {
        // For the "damaged lines" and NUL rows, the write must succeed, the good TimeOut=7 must
        // survive, and the original bytes must be saved unchanged beside the file with ".damaged"
        // added.
        QTest::addColumn<QByteArray>("conf"); // empty: the settings path is a folder
        QTest::addColumn<bool>("writable");
        QTest::addRow("a folder") << QByteArray() << false;
        QByteArray garbage("[General]\nTimeOut=7\n");
        garbage += QByteArray("\0", 1) + "\xff\xfe[[[=\n=\n\\\n" + QByteArray(1 << 20, 'x') + "\n";
        garbage += "[General\n\x80\x81=\xc3\x28\n";
        QTest::addRow("damaged lines") << garbage << true;
        QTest::addRow("NUL bytes after a crash") << QByteArray("[General]\nTimeOut=7\n") + QByteArray(4096, '\0') << true;
    }
    void hostileSettingsFile()
    {
        QFETCH(QByteArray, conf);
        QFETCH(bool, writable);
        // An empty row makes the settings path a folder, which can be neither read nor written.
        if (conf.isEmpty())
            QDir().mkpath(settingsFilePath() + QStringLiteral("/inside"));
        else
            writeConfFile(conf);
        QCOMPARE(writeSetting(kSample, QStringLiteral("/s=x")), writable);
        if (writable) {
            QCOMPARE(readSetting(kSample), QStringLiteral("/s=x"));
            QCOMPARE(readSetting(setting::TimeOut), QStringLiteral("7"));
            QCOMPARE(test::contentOf(settingsFilePath() + QStringLiteral(".damaged")), conf);
        } else {
            QVERIFY(QFileInfo(settingsFilePath() + QStringLiteral("/inside")).isDir());
        }
    }

    // Several values in one write: each under the table's spelling, other values kept.
    void severalValuesInOneWrite()
    {
        // The lower-case dialogtop is replaced by DialogTop, and "a, b" goes back as one text and
        // not a list.
        writeConfFile("[General]\ndialogtop=5\nOpacityLevel=50\n[Report]\nCTimeW=1500\n");
        QVERIFY(writeSettings({{setting::DialogTop, QStringLiteral("120")},
                               {setting::DialogLeft, QStringLiteral("a, b")},
                               {setting::CSentW, QStringLiteral("900")}}));
        QCOMPARE(readSetting(setting::DialogTop), QStringLiteral("120"));
        QCOMPARE(readSetting(setting::DialogLeft), QStringLiteral("a, b"));
        QCOMPARE(readSetting(setting::CSentW), QStringLiteral("900"));
        QCOMPARE(readSetting(setting::CTimeW), QStringLiteral("1500"));
        QCOMPARE(readSetting(setting::OpacityLevel), QStringLiteral("50"));
        QVERIFY(!test::contentOf(settingsFilePath()).contains("dialogtop"));
        // An empty set of values succeeds, while a value with an empty name fails the whole write.
        QVERIFY(writeSettings({}));
        QVERIFY(!writeSettings(SettingsRoot::CurrentUser, {{kMailwickKey, QString(), QStringLiteral("x")}}));
        // A settings file that cannot be written fails the whole write.
        QVERIFY(QFile::remove(settingsFilePath()));
        QDir().mkpath(settingsFilePath() + QStringLiteral("/inside"));
        QVERIFY(!writeSettings({{setting::DialogTop, QStringLiteral("1")}}));
    }

    // A write that fails says so, and why, naming the file; what was stored stays.
    void unwritableSettingsFileIsReported_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::addRow("a folder in the file's place") << "folder" << "it is a folder";
        QTest::addRow("the config folder is a file") << "file" << "";
    }
    // Two causes: a folder where the file belongs, or a config folder placed below a plain file.
    // The reported problem starts with the file's path and ends with the reason; the second case
    // gives the system text "Not a directory".
    void unwritableSettingsFileIsReported()
    {
        QFETCH(QString, how);
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", config); });
        if (how == QLatin1String("folder")) {
            QDir().mkpath(settingsFilePath() + QStringLiteral("/inside"));
        } else {
            // Root writes past file modes; not below a plain file.
            const QString plain = test::writeTestFile(test::temporaryRoot() + QStringLiteral("/plain"), "x");
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(plain + QStringLiteral("/config")));
        }
        QVERIFY(!writeSetting(setting::TimeOut, QStringLiteral("5")));
        QVERIFY(!writeSettings({{setting::TimeOut, QStringLiteral("5")}, {setting::DialogTop, QStringLiteral("1")}}));
        const QString problem = settingsWriteProblem();
        QVERIFY2(problem.startsWith(QStringLiteral("cannot write the settings file ") + settingsFilePath()),
                 qPrintable(problem));
        QFETCH(QString, reason);
        QVERIFY2(problem.endsWith(reason.isEmpty() ? QStringLiteral("Not a directory") : reason), qPrintable(problem));
        // Not even this process sees the values, and a later good write does not store them.
        QCOMPARE(readSetting(setting::TimeOut), kSettingError);
        // The guard is dismissed because the variable is restored by hand here, before the good
        // write that needs the real folder.
        restore.dismiss();
        qputenv("XDG_CONFIG_HOME", config);
        QDir(settingsFilePath()).removeRecursively();
        QVERIFY(writeSetting(setting::OpacityLevel, QStringLiteral("50")));
        QCOMPARE(readSetting(setting::TimeOut), kSettingError);
        QCOMPARE(readSetting(setting::DialogTop), kSettingError);
        QVERIFY(!test::contentOf(settingsFilePath()).contains("TimeOut"));
    }

    // Inside a held turn a read, a decision and the write are one step: the writes of the
    // same thread do not wait for the turn again (a kernel lock would wait for itself).
    void writesInsideAHeldTurnTakeItOnce()
    {
        int taken = 0;
        int held = 0;
        setSettingsWriteTurn([&] {
            ++taken;
            ++held;
            return std::shared_ptr<void>(nullptr, [&](void *) { --held; });
        });
        // The default turn is restored so later tests do not use the counting one.
        const auto unset = qScopeGuard([] { setSettingsWriteTurn({}); });
        {
            const std::shared_ptr<void> turn = holdSettingsWriteTurn();
            QCOMPARE(held, 1);
            QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("5")));
            {
                const std::shared_ptr<void> inner = holdSettingsWriteTurn();
                QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("6")));
            }
            QCOMPARE(held, 1);
            QCOMPARE(taken, 1);
        }
        QCOMPARE(held, 0);
        // Outside, each write takes its own turn.
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("7")));
        QCOMPARE(taken, 2);
        QCOMPARE(held, 0);
        QCOMPARE(readSetting(setting::TimeOut), QStringLiteral("7"));
    }

    // A process killed at any moment of a write leaves the file whole, with both values of
    // one write or neither: never a top from one write and a left from another.
    void killedWriterLeavesTheFileWhole()
    {
        writeConfFile("[General]\nTimeOut=7\nDialogTop=0\nDialogLeft=0\n");
        qint64 writeMs = 0;
        constexpr int kKills = 16;
        for (int k = 0; k < kKills; ++k) {
            QProcess worker;
            worker.start(QStringLiteral(SETTINGS_WORKER), {});
            QVERIFY(worker.waitForStarted());
            QElapsedTimer clock;
            for (int done = 0; done < 3; ++done) {
                while (!worker.canReadLine())
                    QVERIFY2(worker.waitForReadyRead(30000), worker.readAllStandardError().constData());
                worker.readLine();
                if (done == 0)
                    clock.start();
                else if (done == 2 && k == 0)
                    writeMs = std::max<qint64>(1, clock.elapsed() / 2);
            }
            // Kills spread over the length of one write, counted from the end of the last.
            QTest::qWait(int(writeMs * k / kKills));
            // A killed process must show as a crash, which confirms the kill came before any
            // normal exit.
            worker.kill();
            QVERIFY(worker.waitForFinished());
            QCOMPARE(worker.exitStatus(), QProcess::CrashExit);

            // The bytes themselves: this process's own reading may keep an older parse.
            const QByteArray bytes = test::contentOf(settingsFilePath());
            // Keys come back sorted, so the file must be exactly these three lines. Both numbers
            // must match and be above the starting 0, proving that a worker write landed whole.
            static const QRegularExpression whole(QStringLiteral(
                "^\\[General\\]\nDialogLeft=(\\d+)\nDialogTop=(\\d+)\nTimeOut=7\n$"));
            const QRegularExpressionMatch match = whole.match(QString::fromLatin1(bytes));
            QVERIFY2(match.hasMatch(), bytes.constData());
            QVERIFY2(match.captured(1).toInt() > 0, bytes.constData());
            QCOMPARE(match.captured(1), match.captured(2));
        }
    }

    // Writing an empty text removes the value, so it then reads as missing.
    void emptyingReadsAsMissing()
    {
        QVERIFY(writeSetting(kSample, QStringLiteral("/s=x")));
        QVERIFY(writeSetting(kSample, QString()));
        QCOMPARE(readSetting(kSample), kSettingError);
    }

    // Each read sees the file as it is now, so a value edited by hand is seen with no restart.
    void seesWhatAnotherProcessWrote()
    {
        QCOMPARE(readSetting(setting::TimeOut), kSettingError);
        // A value written by hand (or by another process) is seen by the next read.
        writeConfFile("[General]\nTimeOut=25\n");
        QCOMPARE(readSetting(setting::TimeOut), QStringLiteral("25"));
        writeConfFile("[General]\nTimeOut=7\n");
        QCOMPARE(readSetting(setting::TimeOut), QStringLiteral("7"));
    }

    // The whole text must be a number that fits an int, and leading zeros are allowed. Anything
    // else, such as "50%", "error", empty text or 99999999999, gives the fallback.
    void guardedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<int>("expected");
        QTest::addRow("plain") << "50" << 100 << 50;
        QTest::addRow("leading zero") << "050" << 100 << 50;
        QTest::addRow("per cent sign") << "50%" << 100 << 100;
        QTest::addRow("AutoSkin off") << "-1" << -1 << -1;
        QTest::addRow("error") << "error" << 0 << 0;
        QTest::addRow("empty") << "" << 7 << 7;
        QTest::addRow("too large for an int") << "99999999999" << 3 << 3;
    }
    void guardedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, fallback);
        QTEST(guardedNumber(text, fallback), "expected");
    }

    // Only leading blanks and digits are read, cut toward zero, so "-3.9" gives -3. There is no
    // exponent, so "1e400" gives 1, and a leading point gives 0.
    void wholeNumberParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("expected");
        QTest::addRow("letters") << "abc" << 0LL;
        QTest::addRow("fraction") << "12.7" << 12LL;
        QTest::addRow("negative fraction") << "-3.9" << -3LL;
        QTest::addRow("leading blanks, trailing text") << "  30 seconds" << 30LL;
        QTest::addRow("error") << "error" << 0LL;
        QTest::addRow("only a point") << "." << 0LL;
        QTest::addRow("point and digits") << ".5" << 0LL;
        QTest::addRow("huge") << "1e400" << 1LL;
    }
    void wholeNumberParts()
    {
        QFETCH(QString, text);
        QTEST(qlonglong(wholeNumberPart(text)), "expected");
    }

    // The stored value "error" counts as missing, so the default MSG returns.
    void messageFileExtensionDefaults()
    {
        QCOMPARE(messageFileExtension(), QStringLiteral("MSG"));
        QVERIFY(writeSetting(setting::MessageFileExtension, QStringLiteral("eml")));
        QCOMPARE(messageFileExtension(), QStringLiteral("eml"));
        QVERIFY(writeSetting(setting::MessageFileExtension, QStringLiteral("error")));
        QCOMPARE(messageFileExtension(), QStringLiteral("MSG"));
    }

    // The folders' list in the settings, as the options write it and a hand edit may.
    void folderListSetting()
    {
        QVERIFY(readList(setting::WatchFolders).isEmpty());
        const QStringList folders{QStringLiteral("/home/ann/Maildir"), QStringLiteral("/home/ann/mail, old/mbox"),
                                  QStringLiteral("/home/ann/Mail \"quoted\"")};
        QVERIFY(writeList(setting::WatchFolders, folders));
        QCOMPARE(readList(setting::WatchFolders), folders);
        QVERIFY(writeList(setting::WatchFolders, {QStringLiteral("/one")}));
        QCOMPARE(readList(setting::WatchFolders), QStringList{QStringLiteral("/one")});
        QVERIFY(writeList(setting::WatchFolders, {}));
        QVERIFY(readList(setting::WatchFolders).isEmpty());
        QVERIFY(!QFile(settingsFilePath()).exists() || !test::contentOf(settingsFilePath()).contains("WatchFolders"));
        // A hand-edited file: a list, or one path.
        test::writeTestFile(settingsFilePath(), "[General]\nWatchFolders=/a/Maildir, /b/mbox\nWatchBurst=x\n");
        QCOMPARE(readList(setting::WatchFolders), (QStringList{QStringLiteral("/a/Maildir"), QStringLiteral("/b/mbox")}));
        QCOMPARE(readGuardedNumber(setting::WatchBurst), 5);
        test::writeTestFile(settingsFilePath(), "[General]\nWatchFolders=/a/Maildir\nCloseWhenRead=0\n");
        QCOMPARE(readList(setting::WatchFolders), QStringList{QStringLiteral("/a/Maildir")});
        QCOMPARE(readGuardedNumber(setting::CloseWhenRead), 0);
    }
};

MAILWICK_TEST_CORE_MAIN(SettingsTest)
#include "tst_settings.moc"
