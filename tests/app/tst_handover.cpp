// Hand-overs between real processes on a real X server.
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "notify/classicF.h"
#include "platform/HandOverSocket.h"
#include "platform/RuntimeFolder.h"
#include "platform/WindowHook.h"
#include "request/ClassNewMail.h"
#include "request/NotificationRoad.h"
#include "settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// A request without a message file: the classic dialog shows it.
Request classicRequest(const QString &subject)
{
    Request request;
    request.fields.subject = subject;
    return request;
}

const QString kClassicTitle = QStringLiteral("You've got mail!");

QList<classicF *> openClassics()
{
    QList<classicF *> result;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<classicF *>(w); dialog && dialog->isVisible())
            result.append(dialog);
    }
    return result;
}

void closeAll()
{
    for (classicF *dialog : openClassics())
        dialog->close();
    QTRY_VERIFY(openClassics().isEmpty());
}

// The environment of programs that run with a runtime folder of their own, made here.
QProcessEnvironment withRuntimeFolder(const QString &runtime)
{
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

bool lexists(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QString socketPath()
{
    return QString::fromStdString(handOverSocketPath());
}

// Whether the process sleeps in a poll: a sender waiting for its receiver's word.
bool waitsInPoll(qint64 pid)
{
    return contentOf(QStringLiteral("/proc/%1/wchan").arg(pid)).contains("poll");
}

} // namespace

class HandOverTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs an X server and xdotool");
        // This test program is the running process that the started programs hand over to.
        QVERIFY(!lexists(socketPath()));
        setHandOverHandler([](const std::string &text, std::function<void()> held) {
            ClassNewMail::receiveHandOver(QString::fromStdString(text), std::move(held));
        });
    }

    void init() { clearSettingsAndData(); }
    void cleanup() { closeAll(); }

    void secondStartHandsOver()
    {
        Request request = classicRequest(QStringLiteral("one"));
        request.fields.sender = QStringLiteral("a@example.org");
        QPointer<QWidget> first = openNotification(request);
        QVERIFY(isHooked(first));
        QVERIFY(listeningForHandOvers());

        QProcess second;
        // The dynamic loader lists every library it loads: a hand-over loads no Qt and no X
        // library at all.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(MAILWICK_EXECUTABLE),
                     {QStringLiteral("/f=b@example.org"), QStringLiteral("/s=two")});
        QVERIFY(second.waitForStarted());
        const qint64 secondPid = second.processId();
        // This process must go on handling events while it waits: it is the receiver.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(openClassics().size(), 2);
        classicF *handed = openClassics().first() == first ? openClassics().last()
                                                           : openClassics().first();
        QCOMPARE(handed->view().subject, QStringLiteral("two"));
        QCOMPARE(handed->view().sender, QStringLiteral("b@example.org "));
        // The second process showed nothing of its own.
        QCOMPARE(windowsTitled(kClassicTitle, secondPid).size(), 0);
        const QByteArray loaded = second.readAllStandardError();
        QVERIFY2(loaded.contains("libc.so"), loaded.right(2000).constData());
        for (const char *heavy : {"libQt6", "libicu", "libmailwick-windows", "libgmime", "libxcb"})
            QVERIFY2(!loaded.contains(heavy), heavy);
    }

    // A command line of a megabyte (the kernel allows 128 KB an argument): handed over whole,
    // shown with its fields cut.
    void megabyteCommandLineHandsOver()
    {
        openNotification(classicRequest(QStringLiteral("first")));
        QVERIFY(listeningForHandOvers());
        QStringList arguments{QStringLiteral("/s=") + QString(100000, u'x')};
        for (int i = 0; i < 9; ++i)
            arguments.append(QStringLiteral("/t=") + QString(100000, QChar(u'a' + i)));
        QProcess second;
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), arguments);
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(openClassics().size(), 2);
        for (classicF *dialog : openClassics()) {
            if (dialog->view().subject == QStringLiteral("first"))
                continue;
            QVERIFY(dialog->view().subject.startsWith(QStringLiteral("xxxx")));
            QVERIFY(dialog->view().subject.size() < 2000);
            // The first occurrence of a switch wins.
            QVERIFY(dialog->view().recipients.startsWith(QStringLiteral("aaaa")));
            QVERIFY(dialog->view().recipients.size() < 2000);
        }
    }

    // A mail filter under the C locale with a Latin-1 subject: the bytes are decoded as Latin-1
    // by the sender and reach the receiver intact.
    void eightBitArgumentsHandOver()
    {
        openNotification(classicRequest(QStringLiteral("first")));
        QVERIFY(listeningForHandOvers());
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec \"$0\" /f=x \"$(printf '/s=Gr\\374\\337e aus M\\374nchen')\""),
                      QStringLiteral(MAILWICK_EXECUTABLE)});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(openClassics().size(), 2);
        QStringList subjects;
        for (classicF *dialog : openClassics())
            subjects.append(dialog->view().subject);
        QVERIFY2(subjects.contains(QStringLiteral("Grüße aus München")), qPrintable(subjects.join(u'|')));
    }

    // A socket file that nobody listens on any more does not block: the next receiver takes
    // its place, the next start hands over at once, and only its own request shows.
    void staleSocketDoesNotBlock_data()
    {
        QTest::addColumn<bool>("killedReceiver");
        QTest::addRow("left by a receiver killed") << true;
        QTest::addRow("made by hand, nobody listening") << false;
    }
    void staleSocketDoesNotBlock()
    {
        QFETCH(bool, killedReceiver);
        if (killedReceiver) {
            QProcess dying;
            dying.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=gone")});
            QVERIFY(!waitForWindows(kClassicTitle, 1, dying.processId()).isEmpty());
            QVERIFY(lexists(socketPath()));
            dying.kill();
            QVERIFY(dying.waitForFinished());
        } else {
            // Bound and closed: its file stays, as a crash leaves it.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(socketPath());
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ::close(fd);
        }
        QVERIFY(lexists(socketPath()));
        QCOMPARE(sendHandOver(":0", "/s=probe", 2000), HandOverSent::NoReceiver);
        openNotification(classicRequest(QStringLiteral("one")));
        QVERIFY(listeningForHandOvers());

        QElapsedTimer clock;
        clock.start();
        QProcess second;
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=fresh")});
        QVERIFY(second.waitForStarted());
        const qint64 secondPid = second.processId();
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        // Well inside the sender's wait (2 s), after which it would have shown it itself.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(openClassics().size(), 2);
        QStringList subjects;
        for (classicF *dialog : openClassics())
            subjects.append(dialog->view().subject);
        subjects.sort();
        QCOMPARE(subjects, QStringList({QStringLiteral("fresh"), QStringLiteral("one")}));
        QCOMPARE(windowsTitled(kClassicTitle, secondPid).size(), 0);
    }

    // A receiver that reacts only after the sender has given up and shown the request itself
    // must open nothing: the request shows exactly once.
    void lateReceiverOpensNothing()
    {
        QProcess first;
        first.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=one")});
        QVERIFY(first.waitForStarted());
        QVERIFY(!waitForWindows(kClassicTitle, 1, first.processId()).isEmpty());
        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);

        // The sender's wait for the receiver, shortened so that the stop outlasts it soon.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MAILWICK_HANDOVER_WAIT_MS"), QStringLiteral("500"));
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=two")});
        QVERIFY(second.waitForStarted());
        const QStringList own = waitForWindows(kClassicTitle, 1, second.processId());
        QVERIFY2(!own.isEmpty(), "the sender did not show its request itself");
        QVERIFY(pressUntilFinished(second, own.first(), QStringLiteral("Return")));

        QCOMPARE(::kill(pid_t(first.processId()), SIGCONT), 0);
        // Connections reach the first process in order: once a later hand-over shows there, it
        // has handled the late one too.
        QProcess third;
        third.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=three")});
        QVERIFY(third.waitForStarted());
        const qint64 thirdPid = third.processId();
        QVERIFY(third.waitForFinished(10000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(!waitForWindows(kClassicTitle, 2, first.processId()).isEmpty());
        QTest::qWait(300);
        QCOMPARE(windowsTitled(kClassicTitle, first.processId()).size(), 2);
        QCOMPARE(windowsTitled(kClassicTitle, thirdPid).size(), 0);
        first.kill();
        first.waitForFinished();
    }

    void quickHandOversLoseNothing()
    {
        openNotification(classicRequest(QStringLiteral("first")));
        QVERIFY(listeningForHandOvers());
        constexpr int kStarts = 20;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 1; i <= kStarts; ++i) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->start(QStringLiteral(MAILWICK_EXECUTABLE),
                                 {QStringLiteral("/s=n%1").arg(i)});
        }
        for (auto &p : starts) {
            QTRY_VERIFY_WITH_TIMEOUT(p->state() == QProcess::NotRunning, 30000);
            QCOMPARE(p->exitCode(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(openClassics().size(), kStarts + 1, 10000);
        QSet<QString> subjects;
        for (classicF *dialog : openClassics())
            subjects.insert(dialog->view().subject);
        for (int i = 1; i <= kStarts; ++i)
            QVERIFY2(subjects.contains(QStringLiteral("n%1").arg(i)), qPrintable(QString::number(i)));
    }

    void unhookedWindowReceivesNothing()
    {
        QPointer<QWidget> first = openNotification(classicRequest(QStringLiteral("one")));
        QVERIFY(listeningForHandOvers());
        removeHook(first);
        QVERIFY(!isHooked(first));
        // The window still carries the title, but no longer takes requests: the new process
        // sees nobody take it and shows the notification itself.
        QProcess second;
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=own")});
        QVERIFY(second.waitForStarted());
        const QStringList own = waitForWindows(kClassicTitle, 1, second.processId());
        QVERIFY2(!own.isEmpty(), "the request was lost");
        QCOMPARE(openClassics().size(), 1);
        QVERIFY(pressUntilFinished(second, own.first(), QStringLiteral("Return")));
    }

    void noTargetWindowShowsItItself()
    {
        // This process runs, but has no notification or report window.
        QVERIFY(openClassics().isEmpty());
        QProcess second;
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=alone")});
        QVERIFY(second.waitForStarted());
        const QStringList own = waitForWindows(kClassicTitle, 1, second.processId());
        QVERIFY2(!own.isEmpty(), "the request was lost");
        QVERIFY(pressUntilFinished(second, own.first(), QStringLiteral("Return")));
    }

    // A sender counts its request as handed over only on the receiver's word. Its receiver
    // killed while it waited (no time-out needed: the connection closes) or stopped past the
    // wait: it shows the request itself instead of ending as if all went well.
    void senderLeftWithoutAWordShowsItItself_data()
    {
        QTest::addColumn<bool>("killReceiver");
        QTest::addRow("receiver killed while the sender waited") << true;
        QTest::addRow("receiver stopped past the wait") << false;
    }
    void senderLeftWithoutAWordShowsItItself()
    {
        QFETCH(bool, killReceiver);
        QTemporaryDir folder;
        const QString runtime = folder.filePath(QStringLiteral("runtime"));
        QProcessEnvironment environment = withRuntimeFolder(runtime);
        // The receiver: a running process, stopped, so the request waits in its queue.
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=one")});
        QVERIFY(first.waitForStarted());
        QVERIFY(!waitForWindows(kClassicTitle, 1, first.processId()).isEmpty());
        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);

        environment.insert(QStringLiteral("MAILWICK_HANDOVER_WAIT_MS"),
                           killReceiver ? QStringLiteral("60000") : QStringLiteral("1000"));
        QProcess sender;
        sender.setProcessEnvironment(environment);
        sender.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=two")});
        QVERIFY(sender.waitForStarted());
        if (killReceiver) {
            QTRY_VERIFY_WITH_TIMEOUT(waitsInPoll(sender.processId()), 10000);
            first.kill();
            QVERIFY(first.waitForFinished());
        }
        const QStringList own = waitForWindows(kClassicTitle, 1, sender.processId());
        QVERIFY2(!own.isEmpty(), qPrintable(QStringLiteral("exit %1: %2").arg(sender.exitCode())
                                                .arg(QString::fromLocal8Bit(sender.readAllStandardError()))));
        QVERIFY(pressUntilFinished(sender, own.first(), QStringLiteral("Return")));
        QCOMPARE(sender.exitCode(), 0);
        ::kill(pid_t(first.processId()), SIGCONT);
        first.kill();
        first.waitForFinished();
    }

    // A process of the user that holds the socket and never answers keeps senders for the
    // wait at most: each then shows its request itself, while the socket is still held, and
    // says why.
    void silentReceiverHoldsSendersOnlyBriefly()
    {
        // A socket that takes connections into its queue and never reads them.
        HandOverListenSocket holder;
        QVERIFY(holder.listen(HandOverListenSocket::Mode::Replace));
        std::vector<std::unique_ptr<QProcess>> senders;
        for (int i = 1; i <= 3; ++i) {
            senders.push_back(std::make_unique<QProcess>());
            senders.back()->start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=held%1").arg(i)});
            QVERIFY(senders.back()->waitForStarted());
        }
        QStringList windows;
        for (auto &sender : senders) {
            const QStringList own = waitForWindows(kClassicTitle, 1, sender->processId());
            QVERIFY2(!own.isEmpty(), "a sender waited on the silent receiver instead of showing its request");
            windows.append(own.first());
        }
        QVERIFY(holder.fd() >= 0);
        for (size_t i = 0; i < senders.size(); ++i) {
            QVERIFY(pressUntilFinished(*senders[i], windows[int(i)], QStringLiteral("Return")));
            QCOMPARE(senders[i]->exitCode(), 0);
            const QByteArray errors = senders[i]->readAllStandardError();
            QVERIFY2(errors.contains("did not take the notification"), errors.constData());
        }
        QCOMPARE(openClassics().size(), 0); // nothing was handed over
    }

    // Anything but a socket where the hand-over's socket belongs neither blocks a sender nor
    // stops the hand-over: the next listener sets it aside with one line on standard error.
    void nonSocketAtThePathIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("message");
        QTest::addRow("FIFO") << "fifo" << QByteArray("was a FIFO");
        QTest::addRow("link to a FIFO") << "link" << QByteArray("was a symbolic link");
        QTest::addRow("folder") << "folder" << QByteArray("was a folder");
    }
    void nonSocketAtThePathIsSetAside()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, message);
        QVERIFY(!listeningForHandOvers());
        const QString path = socketPath();
        QTemporaryDir elsewhere;
        const QByteArray fifo = QFile::encodeName(elsewhere.filePath(QStringLiteral("fifo")));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("link"))
            QVERIFY(::mkfifo(fifo.constData(), 0600) == 0 && ::symlink(fifo.constData(), QFile::encodeName(path).constData()) == 0);
        else
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));

        // Nobody listens: the start shows its own request and becomes the listener.
        QProcess first;
        first.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=first")});
        QVERIFY(first.waitForStarted());
        QVERIFY2(!waitForWindows(kClassicTitle, 1, first.processId()).isEmpty(), "the start hung on the path");
        QTRY_VERIFY(QFileInfo(path).exists() && !QFileInfo(path).isDir() && !QFileInfo(path).isSymLink());
        // The next start hands over to it.
        QProcess second;
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=second")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!waitForWindows(kClassicTitle, 2, first.processId()).isEmpty());
        first.kill();
        first.waitForFinished();
        const QByteArray errors = first.readAllStandardError();
        QVERIFY2(errors.contains(QFile::encodeName(path) + ' ' + message), errors.constData());
        QCOMPARE(errors.count('\n'), 1);

        const QDir folder = QFileInfo(path).dir();
        const QStringList aside = folder.entryList({QFileInfo(path).fileName() + QStringLiteral(".set-aside-*")},
                                                   QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        for (const QString &name : aside + QStringList{QFileInfo(path).fileName()}) {
            const QFileInfo file(folder.filePath(name));
            if (file.isDir() && !file.isSymLink())
                QDir(file.filePath()).removeRecursively();
            else
                ::unlink(QFile::encodeName(file.filePath()).constData());
        }
    }

    // The resident service takes the socket over from a first start that listens: later
    // starts reach the service, and the first start, when it ends, leaves the service's
    // socket alone.
    void residentServiceTakesTheSocketOver()
    {
        openNotification(classicRequest(QStringLiteral("first")));
        QVERIFY(listeningForHandOvers());
        QProcess service;
        service.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Schedule")});
        QVERIFY(service.waitForStarted());
        // The service's socket in place of this process's.
        const auto inode = [] {
            struct stat status;
            return ::lstat(QFile::encodeName(socketPath()).constData(), &status) == 0 ? status.st_ino : ino_t(0);
        };
        const ino_t mine = inode();
        QTRY_VERIFY_WITH_TIMEOUT(inode() != mine && inode() != 0, 20000);
        QProcess sender;
        sender.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=to the service")});
        QVERIFY(sender.waitForFinished(10000));
        QCOMPARE(sender.exitCode(), 0);
        QVERIFY(!waitForWindows(kClassicTitle, 1, service.processId()).isEmpty());
        QCOMPARE(openClassics().size(), 1);
        closeAll(); // this process stops listening
        QTRY_VERIFY(!listeningForHandOvers());
        QVERIFY(lexists(socketPath()));
        QProcess later;
        later.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=later")});
        QVERIFY(later.waitForFinished(10000));
        QCOMPARE(later.exitCode(), 0);
        QVERIFY(!waitForWindows(kClassicTitle, 2, service.processId()).isEmpty());
        service.kill();
        service.waitForFinished();
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
};

MAILWICK_TEST_MAIN(HandOverTest)
#include "tst_handover.moc"
