/*
 * Checks the file helpers of the records library against real files under test::temporaryRoot().
 * fileExists accepts only regular files and tolerates one trailing blank; folderHasEntries answers
 * for folders. dataFolder and messagesFolder are derived from MAILWICK_HOME, XDG_DATA_HOME and
 * HOME in that order of preference. cleanPath matches QDir::cleanPath. openMakingFolders makes
 * missing parent folders only when it may create the file. The environment tests save each
 * variable first and put it back before comparing, so later tests see the values they started
 * with.
 */
#include "TestEnvironment.h"
#include "records/FileTests.h"
#include "records/FolderPaths.h"
#include "records/Folders.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mailwick;

class FileTestsTest : public QObject {
    Q_OBJECT
private slots:
    void onlyPlainFilesExist()
    {
        // The folder name ends in a slash, so file names are appended to it directly.
        const QString folder = test::temporaryRoot() + QStringLiteral("/ft/");
        QDir().mkpath(folder + QStringLiteral("sub"));
        QFile file(folder + QStringLiteral("a.msg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QVERIFY(fileExists(folder + QStringLiteral("a.msg")));
        // The cut command line leaves a blank before the next switch.
        QVERIFY(fileExists(folder + QStringLiteral("a.msg ")));
        // A folder exists but is not a regular file.
        QVERIFY(!fileExists(folder + QStringLiteral("sub")));
        QVERIFY(!fileExists(folder + QStringLiteral("missing.msg")));
        // An empty path is rejected rather than resolved against the current folder.
        QVERIFY(!fileExists(QString()));
        // A FIFO or a device would block the reader: not a message file.
        QVERIFY(::mkfifo(QFile::encodeName(folder + QStringLiteral("pipe.msg")).constData(), 0600) == 0);
        QVERIFY(!fileExists(folder + QStringLiteral("pipe.msg")));
        // /dev/null exists, but as a character device, so it counts as no file.
        QVERIFY(!fileExists(QStringLiteral("/dev/null")));

        // A path shorter than 5 characters never names a file.
        QDir::setCurrent(folder);
        QFile shortName(QStringLiteral("abcd"));
        QVERIFY(shortName.open(QIODevice::WriteOnly));
        shortName.close();
        // "abcd" has 4 characters and is rejected even though the file is there.
        QVERIFY(!fileExists(QStringLiteral("abcd")));
        // "./abcd" names the same file with 6 characters, so it passes.
        QVERIFY(fileExists(QStringLiteral("./abcd")));
    }

    void foldersWithEntries()
    {
        const QString folder = test::temporaryRoot() + QStringLiteral("/fhe/");
        // Before mkpath the folder is expected to be absent, which gives false.
        QVERIFY(!folderHasEntries(folder));
        QDir().mkpath(folder);
        // Right after mkpath the folder is still empty and already gives true.
        QVERIFY(folderHasEntries(folder));
        QFile file(folder + QStringLiteral("plain"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A regular file addressed with a trailing slash is no folder.
        QVERIFY(!folderHasEntries(folder + QStringLiteral("plain/")));
    }

    void dataFolderFollowsEnvironment()
    {
        // The value is kept so that it can be restored; later tests in the same run read it.
        const QByteArray saved = qgetenv("MAILWICK_HOME");
        QCOMPARE(messagesFolder(), QString::fromLocal8Bit(saved) + QStringLiteral("/messages/"));
        qunsetenv("MAILWICK_HOME");
        // With MAILWICK_HOME unset, the fallback appends "/mailwick" to XDG_DATA_HOME.
        QCOMPARE(dataFolder(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/mailwick"));
        qputenv("MAILWICK_HOME", saved);
    }

    void dataFolderWithoutItsVariables_data()
    {
        QTest::addColumn<QByteArray>("mailwickHome");
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("folder");
        // MAILWICK_HOME is cleaned like QDir::cleanPath. In "/x//y/./z/../" the doubled slash
        // collapses, "." drops, "z/.." cancels and the trailing slash goes, giving "/x/y". The
        // other variables are not consulted.
        QTest::addRow("cleaned") << QByteArray("/x//y/./z/../") << QByteArray() << QByteArray("/h") << "/x/y";
        // The trailing slash of "/d/" is not doubled when "mailwick" is appended.
        QTest::addRow("data home") << QByteArray() << QByteArray("/d/") << QByteArray("/h") << "/d/mailwick";
        // A relative XDG_DATA_HOME is skipped, and HOME plus "/.local/share" is used instead.
        QTest::addRow("relative data home ignored")
            << QByteArray() << QByteArray("d") << QByteArray("/h") << "/h/.local/share/mailwick";
        // With every variable empty, the HOME-based fallback starts from an empty string.
        QTest::addRow("no home at all") << QByteArray() << QByteArray() << QByteArray() << "/.local/share/mailwick";
    }
    void dataFolderWithoutItsVariables()
    {
        QFETCH(QByteArray, mailwickHome);
        QFETCH(QByteArray, dataHome);
        QFETCH(QByteArray, home);
        // All three values are put back before QTEST. A failing compare returns from the function
        // and would otherwise leave the row's values set.
        const QByteArray saved[] = {qgetenv("MAILWICK_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("HOME")};
        qputenv("MAILWICK_HOME", mailwickHome);
        qputenv("XDG_DATA_HOME", dataHome);
        qputenv("HOME", home);
        const QString folder = dataFolder();
        qputenv("MAILWICK_HOME", saved[0]);
        qputenv("XDG_DATA_HOME", saved[1]);
        qputenv("HOME", saved[2]);
        QTEST(folder, "folder");
    }

    // The light start cleans paths without Qt, as QDir::cleanPath does.
    void cleanPathAsQt_data()
    {
        QTest::addColumn<QString>("path");
        // The rows cover empty input, the root, ".." above the root, "..." as an ordinary name,
        // and doubled or trailing slashes.
        for (const char *path : {"", "/", ".", "..", "/..", "/../a", "a/..", "../a", "/a/./b/../c/", "//x//y/",
                                 "./a", "a/./", "/a/b/../../..", "a/b/../../..", "/a/.../b", "a/../../b"})
            QTest::addRow("%s", path) << QString::fromLatin1(path);
    }
    void cleanPathAsQt()
    {
        QFETCH(QString, path);
        QCOMPARE(QString::fromStdString(cleanPath(path.toStdString())), QDir::cleanPath(path));
    }

    void openMakingFoldersMakesOnlyWhatIsMissing()
    {
        const std::string root = test::temporaryRoot().toStdString() + "/omf";
        // Neither "a" nor "a/b" exists yet. With O_CREAT both folders and the file are made. The
        // descriptor is only needed to prove success, so it is closed at once.
        const int created = openMakingFolders(root + "/a/b/c.lock", O_RDWR | O_CREAT);
        QVERIFY(created >= 0);
        ::close(created);
        struct stat status;
        QVERIFY(::stat((root + "/a/b/c.lock").c_str(), &status) == 0);
        // Only the permission bits are compared: the new file must be readable and writable by its
        // owner alone.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
        // Without O_CREAT a missing file is no reason to make folders.
        QCOMPARE(openMakingFolders(root + "/x/y.lock", O_RDONLY), -1);
        // The failed open must not leave folder "x" behind.
        QVERIFY(::stat((root + "/x").c_str(), &status) != 0);
        // A file where a folder should be: no folder, no file.
        QCOMPARE(openMakingFolders(root + "/a/b/c.lock/d.lock", O_RDWR | O_CREAT), -1);
    }
};

MAILWICK_TEST_CORE_MAIN(FileTestsTest)
#include "tst_filetests.moc"
