#include "TestEnvironment.h"
#include "records/FileTests.h"
#include "records/Folders.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace mailwick;

class FileTestsTest : public QObject {
    Q_OBJECT
private slots:
    void fileExists()
    {
        const QString folder = test::temporaryRoot() + QStringLiteral("/ft/");
        QDir().mkpath(folder + QStringLiteral("sub"));
        QFile file(folder + QStringLiteral("a.msg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QVERIFY(FileExists(folder + QStringLiteral("a.msg")));
        // The cut command line leaves a blank before the next switch.
        QVERIFY(FileExists(folder + QStringLiteral("a.msg ")));
        QVERIFY(!FileExists(folder + QStringLiteral("sub")));
        QVERIFY(!FileExists(folder + QStringLiteral("missing.msg")));
        QVERIFY(!FileExists(QString()));
        // A FIFO or a device would block the reader: not a message file.
        QVERIFY(::mkfifo(QFile::encodeName(folder + QStringLiteral("pipe.msg")).constData(), 0600) == 0);
        QVERIFY(!FileExists(folder + QStringLiteral("pipe.msg")));
        QVERIFY(!FileExists(QStringLiteral("/dev/null")));

        // A path shorter than 5 characters never names a file.
        QDir::setCurrent(folder);
        QFile shortName(QStringLiteral("abcd"));
        QVERIFY(shortName.open(QIODevice::WriteOnly));
        shortName.close();
        QVERIFY(!FileExists(QStringLiteral("abcd")));
        QVERIFY(FileExists(QStringLiteral("./abcd")));
    }

    void folderHasEntries()
    {
        const QString folder = test::temporaryRoot() + QStringLiteral("/fhe/");
        QVERIFY(!FolderHasEntries(folder));
        QDir().mkpath(folder);
        QVERIFY(FolderHasEntries(folder));
        QFile file(folder + QStringLiteral("plain"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!FolderHasEntries(folder + QStringLiteral("plain/")));
    }

    void dataFolderFollowsEnvironment()
    {
        const QByteArray saved = qgetenv("MAILWICK_HOME");
        QCOMPARE(messagesFolder(), QString::fromLocal8Bit(saved) + QStringLiteral("/messages/"));
        qunsetenv("MAILWICK_HOME");
        QCOMPARE(dataFolder(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/mailwick"));
        qputenv("MAILWICK_HOME", saved);
    }
};

MAILWICK_TEST_CORE_MAIN(FileTestsTest)
#include "tst_filetests.moc"
