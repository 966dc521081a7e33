// The hand-over socket: one listener of the user's, reached by a plain sender, safe against
// what else may stand at its path or knock on it.
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "platform/HandOverSocket.h"
#include "platform/RuntimeFolder.h"
#include "platform/WindowHook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

QString socketPath()
{
    return QString::fromStdString(handOverSocketPath());
}

bool lexists(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

bool isSocket(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// A socket file at the path that nobody listens on, as a killed listener leaves it.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// What a sender in a thread of its own gets, while this thread's loop serves the listener.
HandOverSent sendWhileServing(const std::string &text, const std::string &display = ":99", int waitMs = 2000)
{
    std::atomic<int> result{-1};
    std::thread sender([&] { result = int(sendHandOver(display, text, waitMs)); });
    const bool done = QTest::qWaitFor([&] { return result >= 0; }, waitMs * 4 + 2000);
    sender.join();
    return done ? HandOverSent(result.load()) : HandOverSent::NotTaken;
}

// Sets aside the things a test left at the socket's path and beside it.
void clearFolder()
{
    QDir folder(QString::fromStdString(lockFolderPath()));
    for (const QFileInfo &entry : folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!entry.fileName().startsWith(QStringLiteral("mailwick-handover")))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            ::unlink(QFile::encodeName(entry.filePath()).constData());
    }
}

} // namespace

class HandOverSocketTest : public QObject {
    Q_OBJECT
    QStringList m_received;
    std::unique_ptr<QWidget> m_window;

    void listen()
    {
        m_window = std::make_unique<QWidget>();
        installHook(m_window.get());
    }

private slots:
    void initTestCase()
    {
        qputenv("DISPLAY", ":99");
        setHandOverHandler([this](const std::string &text, std::function<void()> held) {
            m_received.append(QString::fromStdString(text));
            held();
        });
    }
    void init()
    {
        m_received.clear();
        clearFolder();
    }
    void cleanup()
    {
        if (m_window)
            removeHook(m_window.get());
        m_window.reset();
        QVERIFY(!listeningForHandOvers());
        clearFolder();
    }

    void requestsAndDisplays_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("broken");
        QTest::addRow("whole") << QByteArray(":0\0/s=Hi\0", 9) << true << false;
        QTest::addRow("empty text") << QByteArray(":0\0\0", 4) << true << false;
        QTest::addRow("text still coming") << QByteArray(":0\0/s=H", 7) << false << false;
        QTest::addRow("display still coming") << QByteArray(":0") << false << false;
        QTest::addRow("more after the end") << QByteArray(":0\0a\0b", 6) << false << true;
    }
    void requestsAndDisplays()
    {
        QFETCH(QByteArray, bytes);
        HandOverRequest request;
        bool broken = false;
        QTEST(parseHandOverRequest(bytes.toStdString(), request, broken), "complete");
        QTEST(broken, "broken");
        bool tooLong = false;
        QVERIFY(!parseHandOverRequest(std::string(100, 'x'), request, tooLong, 64));
        QVERIFY(tooLong);

        QVERIFY(sameDisplay(":0", ":0.0"));
        QVERIFY(sameDisplay("unix:0", ":0"));
        QVERIFY(sameDisplay("host:1.2", "host:1"));
        QVERIFY(!sameDisplay(":0", ":1"));
        QVERIFY(!sameDisplay(":1", ":10"));
    }

    // The listener's socket is the user's alone, and a sender reaches it.
    void handsOverOnAPrivateSocket()
    {
        QCOMPARE(sendHandOver(":99", "/s=nobody", 500), HandOverSent::NoReceiver);
        listen();
        QVERIFY(listeningForHandOvers());
        struct stat socket, folder;
        QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &socket), 0);
        QVERIFY(S_ISSOCK(socket.st_mode));
        QCOMPARE(socket.st_mode & 07777, mode_t(0600));
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(socketPath()).path()).constData(), &folder), 0);
        QCOMPARE(folder.st_mode & 07777, mode_t(0700));
        QCOMPARE(sendWhileServing("/s=one"), HandOverSent::Taken);
        QCOMPARE(m_received, QStringList{QStringLiteral("/s=one")});
        // Another display's request is shown by its sender.
        QCOMPARE(sendWhileServing("/s=two", ":5"), HandOverSent::OtherDisplay);
        QCOMPARE(m_received.size(), 1);
        // The last hooked window gone, nobody listens and the path is free again.
        removeHook(m_window.get());
        QVERIFY(!lexists(socketPath()));
        QCOMPARE(sendHandOver(":99", "/s=three", 500), HandOverSent::NoReceiver);
    }

    // A stale socket is replaced; a live one stays unless the service takes it over, and its
    // first owner then leaves the new one alone.
    void staleAndLiveSockets()
    {
        QVERIFY(leaveStaleSocket(socketPath()));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(sendHandOver(":99", "/s=stale", 2000), HandOverSent::NoReceiver);
        QVERIFY(clock.elapsed() < 1000);
        HandOverListenSocket first;
        QVERIFY(first.listen(HandOverListenSocket::Mode::IfNoneListens));
        HandOverListenSocket second;
        QVERIFY(!second.listen(HandOverListenSocket::Mode::IfNoneListens));
        QVERIFY(second.listen(HandOverListenSocket::Mode::Replace));
        struct stat before, after;
        QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &before), 0);
        first.close();
        QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        second.close();
        QVERIFY(!lexists(socketPath()));
    }

    // Anything else at the path is set aside with one line, and neither blocks a sender nor
    // the listener.
    void otherFilesAtThePathAreSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("message");
        QTest::addRow("FIFO") << "fifo" << QByteArray("was a FIFO");
        QTest::addRow("link to a FIFO") << "link" << QByteArray("was a symbolic link");
        QTest::addRow("folder") << "folder" << QByteArray("was a folder");
        QTest::addRow("file") << "file" << QByteArray("was a file");
    }
    void otherFilesAtThePathAreSetAside()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, message);
        const QByteArray path = QFile::encodeName(socketPath());
        QTemporaryDir elsewhere;
        const QByteArray fifo = QFile::encodeName(elsewhere.filePath(QStringLiteral("fifo")));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == QLatin1String("link"))
            QVERIFY(::mkfifo(fifo.constData(), 0600) == 0 && ::symlink(fifo.constData(), path.constData()) == 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(socketPath() + QStringLiteral("/inside")));
        else
            writeTestFile(socketPath(), "text");

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(sendHandOver(":99", "/s=early", 2000), HandOverSent::NoReceiver);
        QVERIFY2(clock.elapsed() < 1000, "the sender waited on the path");

        // The listener's line goes to standard error: a child's is read here.
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("listenOnce")});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MAILWICK_LISTEN_ONCE"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(errors.contains(path + ' ' + message), errors.constData());
        QCOMPARE(errors.count('\n'), 1);
        const QStringList aside = QDir(QString::fromStdString(lockFolderPath()))
                                      .entryList({QStringLiteral("mailwick-handover.set-aside-*")},
                                                 QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
    }

    // A client of another user is turned away before anything it sends is read, even when the
    // socket's mode and the folder would let it connect; and a sender tells nothing to a
    // listener of another user.
    void anotherUserIsRefused()
    {
        if (::getuid() != 0 || !haveTool(QStringLiteral("setpriv")) || !QFile::exists(QStringLiteral("/usr/bin/python3")))
            MAILWICK_SKIP_MISSING("needs root, setpriv and python3 to act as another user");
        // A folder the other user may pass through, a socket it may open.
        QTemporaryDir open;
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        QVERIFY(::chmod(QFile::encodeName(open.path()).constData(), 0711) == 0);
        listen();
        QVERIFY(::chmod(QFile::encodeName(socketPath()).constData(), 0666) == 0);
        const QString client = QStringLiteral(
            "import socket,sys\n"
            "s=socket.socket(socket.AF_UNIX)\n"
            "s.settimeout(3)\n"
            "s.connect(sys.argv[1])\n"
            "s.sendall(b':99\\0/s=intruder\\0')\n"
            "try:\n"
            "  print(repr(s.recv(1)))\n"
            "except OSError as e:\n"
            "  print('closed', e)\n");
        QProcess intruder;
        intruder.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                   QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                                                   QStringLiteral("-c"), client, socketPath()});
        QVERIFY(QTest::qWaitFor([&] { return intruder.state() == QProcess::NotRunning; }, 10000));
        const QByteArray said = intruder.readAllStandardOutput() + intruder.readAllStandardError();
        QVERIFY2(said.startsWith("b''") || said.startsWith("closed"), said.constData());
        QTest::qWait(200);
        QVERIFY(m_received.isEmpty());
        removeHook(m_window.get());

        // The other way round: a listener of another user at the path hears nothing.
        QVERIFY(::chmod(QFile::encodeName(open.path()).constData(), 0777) == 0);
        const QString server = QStringLiteral(
            "import socket,sys,os\n"
            "s=socket.socket(socket.AF_UNIX)\n"
            "s.bind(sys.argv[1]); os.chmod(sys.argv[1],0o666); s.listen(1)\n"
            "print('ready',flush=True)\n"
            "c,_=s.accept(); c.settimeout(2)\n"
            "try:\n"
            "  d=c.recv(100)\n"
            "except OSError:\n"
            "  d=b''\n"
            "c.sendall(b'1'); print(repr(d),flush=True)\n");
        QProcess listener;
        listener.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                   QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                                                   QStringLiteral("-c"), server, socketPath()});
        QVERIFY(listener.waitForReadyRead(10000));
        QCOMPARE(sendHandOver(":99", "/s=secret", 2000), HandOverSent::NotTaken);
        QVERIFY(listener.waitForFinished(10000));
        const QByteArray heard = listener.readAllStandardOutput();
        QVERIFY2(!heard.contains("secret"), heard.constData());
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    // A runtime folder whose path does not fit a socket address still takes hand-overs.
    void longRuntimeFolder()
    {
        QTemporaryDir base;
        QString path = base.path();
        while (path.size() < 150)
            path += QStringLiteral("/a-long-folder-name");
        QVERIFY(QDir().mkpath(path));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0700) == 0);
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
        listen();
        QVERIFY(listeningForHandOvers());
        QVERIFY(isSocket(path + QStringLiteral("/mailwick-handover")));
        QCOMPARE(sendWhileServing("/s=far"), HandOverSent::Taken);
        QCOMPARE(m_received, QStringList{QStringLiteral("/s=far")});
        removeHook(m_window.get());
        QVERIFY(!lexists(path + QStringLiteral("/mailwick-handover")));
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    // First starts that race: exactly one of them listens.
    void racingListenersMakeOne()
    {
        constexpr int kRacers = 8;
        QTemporaryDir startFolder;
        const QString go = startFolder.filePath(QStringLiteral("go"));
        std::vector<std::unique_ptr<QProcess>> racers;
        for (int i = 0; i < kRacers; ++i) {
            racers.push_back(std::make_unique<QProcess>());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("MAILWICK_LISTEN_RACE"), go);
            racers.back()->setProcessEnvironment(environment);
            racers.back()->start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(racers.back()->waitForStarted());
        }
        for (auto &racer : racers)
            QVERIFY(racer->waitForReadyRead(10000)); // each one is waiting for the start
        writeTestFile(go, {});
        int winners = 0;
        for (auto &racer : racers) {
            QByteArray said;
            QVERIFY(QTest::qWaitFor([&] {
                said += racer->readAllStandardOutput();
                return said.contains('y') || said.contains('n');
            }, 10000));
            winners += said.contains('y');
        }
        for (auto &racer : racers) {
            racer->closeWriteChannel(); // every racer lets go only now
            QVERIFY(racer->waitForFinished(10000));
        }
        QCOMPARE(winners, 1);
    }
};

// A child that listens once and leaves: what the listener says goes to its standard error.
static int listenOnce()
{
    HandOverListenSocket socket;
    return socket.listen(HandOverListenSocket::Mode::IfNoneListens) ? 0 : 1;
}

// A racer: told it is ready, waits for the start, says whether it listens ("y" or "n"), and
// holds its socket until its standard input closes.
static int listenInRace(const char *go)
{
    std::fputs("r\n", stdout);
    std::fflush(stdout);
    while (::access(go, F_OK) != 0)
        ::usleep(200);
    HandOverListenSocket socket;
    std::fputs(socket.listen(HandOverListenSocket::Mode::IfNoneListens) ? "y\n" : "n\n", stdout);
    std::fflush(stdout);
    char rest[64];
    while (::read(0, rest, sizeof rest) > 0) {
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("MAILWICK_LISTEN_ONCE"))
        return listenOnce();
    if (const char *go = std::getenv("MAILWICK_LISTEN_RACE"))
        return listenInRace(go);
    useTemporaryFolders();
    // The hooked windows are never shown: no X server is needed, only the display's name.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    HandOverSocketTest test;
    return exitStatus(QTest::qExec(&test, argc, argv));
}

#include "tst_handoversocket.moc"
