// Hand-overs between real processes on a real X server.
#include "ManagedDisplay.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "notify/classicF.h"
#include "platform/CommandLineSlot.h"
#include "platform/PreviousInstance.h"
#include "platform/WindowHook.h"
#include "platform/X11HandOver.h"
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

#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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

} // namespace

class HandOverTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs an X server and xdotool");
        // This test program is the running process that the started programs hand over to.
        QVERIFY(!anotherInstanceRuns());
        setHandOverHandler([](uint32_t token) { ClassNewMail::receiveHandOver(token); });
    }

    void init() { clearSettingsAndData(); }
    void cleanup() { closeAll(); }

    void secondStartHandsOver()
    {
        Request request = classicRequest(QStringLiteral("one"));
        request.fields.sender = QStringLiteral("a@example.org");
        QPointer<QWidget> first = openNotification(request);
        QVERIFY(isHooked(first));
        QTRY_VERIFY(findWindowTitled(kClassicTitle.toStdString()).has_value());

        QProcess second;
        // The dynamic loader lists every library it loads: a hand-over loads no Qt at all.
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
        QCOMPARE(QString::fromStdString(readCommandLine()), kSettingError);
        // The second process showed nothing of its own.
        QCOMPARE(windowsTitled(kClassicTitle, secondPid).size(), 0);
        const QByteArray loaded = second.readAllStandardError();
        QVERIFY2(loaded.contains("libxcb"), loaded.right(2000).constData());
        for (const char *heavy : {"libQt6", "libicu", "libmailwick-windows", "libgmime"})
            QVERIFY2(!loaded.contains(heavy), heavy);
    }

    // A command line of a megabyte (the kernel allows 128 KB an argument): handed over whole,
    // shown with its fields cut, nothing left in the slot.
    void megabyteCommandLineHandsOver()
    {
        openNotification(classicRequest(QStringLiteral("first")));
        QTRY_VERIFY(findWindowTitled(kClassicTitle.toStdString()).has_value());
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
        QCOMPARE(QString::fromStdString(readCommandLine()), kSettingError);
    }

    // A mail filter under the C locale with a Latin-1 subject: the bytes are decoded as Latin-1
    // by the sender and reach the receiver intact through the slot.
    void eightBitArgumentsHandOver()
    {
        openNotification(classicRequest(QStringLiteral("first")));
        QTRY_VERIFY(findWindowTitled(kClassicTitle.toStdString()).has_value());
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

    // A text whose sender no longer waits must not block the slot: the next start hands over
    // at once, and only its own request shows.
    void staleTextDoesNotBlockTheSlot_data()
    {
        QTest::addColumn<bool>("killedSender");
        QTest::addRow("left by a sender killed while it waited") << true;
        QTest::addRow("written by hand, no writer") << false;
    }
    void staleTextDoesNotBlockTheSlot()
    {
        QFETCH(bool, killedSender);
        QPointer<QWidget> first = openNotification(classicRequest(QStringLiteral("one")));
        QTRY_VERIFY(findWindowTitled(kClassicTitle.toStdString()).has_value());
        if (killedSender) {
            // Nobody answers while the sender waits; it is killed during the wait.
            removeHook(first);
            QProcess dying;
            dying.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=stale")});
            QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(readCommandLine()), QStringLiteral("/s=stale"), 10000);
            dying.kill();
            QVERIFY(dying.waitForFinished());
            // The sender may have posted its message just before it died: let it arrive while
            // nobody listens, or the hook put back would take it and show the stale request.
            QTest::qWait(1000);
            installHook(first);
        } else {
            QFile slot(QString::fromStdString(commandLineSlotPath()));
            QVERIFY(slot.open(QIODevice::WriteOnly));
            slot.write("/s=stale");
        }
        QCOMPARE(QString::fromStdString(readCommandLine()), QStringLiteral("/s=stale"));

        QElapsedTimer clock;
        clock.start();
        QProcess second;
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=fresh")});
        QVERIFY(second.waitForStarted());
        const qint64 secondPid = second.processId();
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        // Well inside the sender's wait for an empty slot (4 s), after which it would have
        // shown the request itself.
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(openClassics().size(), 2);
        QStringList subjects;
        for (classicF *dialog : openClassics())
            subjects.append(dialog->view().subject);
        subjects.sort();
        QCOMPARE(subjects, QStringList({QStringLiteral("fresh"), QStringLiteral("one")}));
        QCOMPARE(QString::fromStdString(readCommandLine()), kSettingError);
        QCOMPARE(windowsTitled(kClassicTitle, secondPid).size(), 0);
    }

    // A receiver that reacts only after the sender has taken its text back and shown the
    // request itself must open nothing: the request shows exactly once.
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
        QCOMPARE(QString::fromStdString(readCommandLine()), kSettingError);
        QVERIFY(pressUntilFinished(second, own.first(), QStringLiteral("Return")));

        QCOMPARE(::kill(pid_t(first.processId()), SIGCONT), 0);
        // X events reach the first process in order: once a later hand-over shows there, it
        // has handled the late message too.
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
        QTRY_VERIFY(findWindowTitled(kClassicTitle.toStdString()).has_value());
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
        QCOMPARE(QString::fromStdString(readCommandLine()), kSettingError);
    }

    void unhookedWindowReceivesNothing()
    {
        QPointer<QWidget> first = openNotification(classicRequest(QStringLiteral("one")));
        QTRY_VERIFY(findWindowTitled(kClassicTitle.toStdString()).has_value());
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
        QCOMPARE(QString::fromStdString(readCommandLine()), kSettingError);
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
        QCOMPARE(QString::fromStdString(readCommandLine()), kSettingError);
        QVERIFY(pressUntilFinished(second, own.first(), QStringLiteral("Return")));
    }

    // A sender counts its request as handed over only on the receiver's word. Its slot gone
    // with the runtime folder while it waited, or its receiver dead: it shows the request
    // itself instead of ending as if all went well.
    void senderLeftWithoutAWordShowsItItself_data()
    {
        QTest::addColumn<bool>("removeFolder");
        QTest::addRow("runtime folder removed while the sender waited") << true;
        QTest::addRow("receiver killed while the sender waited") << false;
    }
    void senderLeftWithoutAWordShowsItItself()
    {
        QFETCH(bool, removeFolder);
        QTemporaryDir folder;
        const QString runtime = folder.filePath(QStringLiteral("runtime"));
        QProcessEnvironment environment = withRuntimeFolder(runtime);
        // The receiver: a running process, stopped, so the text stays in the slot.
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=one")});
        QVERIFY(first.waitForStarted());
        QVERIFY(!waitForWindows(kClassicTitle, 1, first.processId()).isEmpty());
        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);

        environment.insert(QStringLiteral("MAILWICK_HANDOVER_WAIT_MS"),
                           removeFolder ? QStringLiteral("60000") : QStringLiteral("1000"));
        QProcess sender;
        sender.setProcessEnvironment(environment);
        sender.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=two")});
        QVERIFY(sender.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(contentOf(runtime + QStringLiteral("/mailwick-commandline")).endsWith("/s=two"), 10000);
        if (removeFolder) {
            QCOMPARE(::kill(pid_t(sender.processId()), SIGSTOP), 0);
            QVERIFY(QDir(runtime).removeRecursively());
            QCOMPARE(::kill(pid_t(sender.processId()), SIGCONT), 0);
        } else {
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

    // A process that holds the slot's lock for good keeps senders a few seconds at most: each
    // then shows its request itself, while the lock is still held, and says why.
    void heldSlotLockHoldsSendersOnlyBriefly()
    {
        if (!haveTool(QStringLiteral("flock")))
            MAILWICK_SKIP_MISSING("needs flock");
        // A receiver that would take the requests, were the slot free.
        openNotification(classicRequest(QStringLiteral("first")));
        QTRY_VERIFY(findWindowTitled(kClassicTitle.toStdString()).has_value());
        QProcess holder;
        QVERIFY(holdFileLock(holder, QString::fromStdString(commandLineSlotLockPath())));

        std::vector<std::unique_ptr<QProcess>> senders;
        for (int i = 1; i <= 3; ++i) {
            senders.push_back(std::make_unique<QProcess>());
            senders.back()->start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=held%1").arg(i)});
            QVERIFY(senders.back()->waitForStarted());
        }
        QStringList windows;
        for (auto &sender : senders) {
            const QStringList own = waitForWindows(kClassicTitle, 1, sender->processId());
            QVERIFY2(!own.isEmpty(), "a sender waited on the lock instead of showing its request");
            windows.append(own.first());
        }
        QCOMPARE(holder.state(), QProcess::Running);
        for (size_t i = 0; i < senders.size(); ++i) {
            QVERIFY(pressUntilFinished(*senders[i], windows[int(i)], QStringLiteral("Return")));
            QCOMPARE(senders[i]->exitCode(), 0);
            const QByteArray errors = senders[i]->readAllStandardError();
            QVERIFY2(errors.contains("mailwick-commandline.lock stayed locked"), errors.constData());
        }
        QCOMPARE(openClassics().size(), 1); // nothing was handed over
        holder.kill();
        holder.waitForFinished();
    }

    // Anything but a regular file where the slot's files belong neither blocks a sender nor
    // stops the hand-over: it is set aside with one line on standard error.
    void nonFileAtTheSlotIsSetAside_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("message");
        QTest::addRow("FIFO") << "" << "fifo" << QByteArray("was a FIFO");
        QTest::addRow("link to a FIFO") << "" << "link" << QByteArray("was a symbolic link");
        QTest::addRow("folder") << "" << "folder" << QByteArray("was a folder");
        QTest::addRow("FIFO at the file written beside") << ".new" << "fifo" << QByteArray();
    }
    void nonFileAtTheSlotIsSetAside()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        QFETCH(QByteArray, message);
        openNotification(classicRequest(QStringLiteral("first")));
        QTRY_VERIFY(findWindowTitled(kClassicTitle.toStdString()).has_value());
        const QString slot = QString::fromStdString(commandLineSlotPath());
        const QString path = slot + suffix;
        QTemporaryDir elsewhere;
        const QByteArray fifo = QFile::encodeName(elsewhere.filePath(QStringLiteral("fifo")));
        ::unlink(QFile::encodeName(slot).constData());
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("link"))
            QVERIFY(::mkfifo(fifo.constData(), 0600) == 0 && ::symlink(fifo.constData(), QFile::encodeName(path).constData()) == 0);
        else
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));

        QProcess sender;
        sender.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=fresh")});
        QVERIFY(sender.waitForStarted());
        // This process goes on handling events meanwhile: it is the receiver.
        const bool finished = QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, 15000);
        if (!finished) { // out of the way of the tests after this one
            sender.kill();
            sender.waitForFinished();
            QDir(path).removeRecursively();
            ::unlink(QFile::encodeName(path).constData());
        }
        QVERIFY2(finished, "the sender hung on the slot's path");
        QCOMPARE(sender.exitCode(), 0);
        const QByteArray errors = sender.readAllStandardError();
        if (message.isEmpty()) {
            QVERIFY2(errors.isEmpty(), errors.constData());
        } else {
            QVERIFY2(errors.contains(QFile::encodeName(slot) + ' ' + message), errors.constData());
            QCOMPARE(errors.count('\n'), 1);
        }
        QTRY_COMPARE(openClassics().size(), 2);
        QStringList subjects;
        for (classicF *dialog : openClassics())
            subjects.append(dialog->view().subject);
        QVERIFY2(subjects.contains(QStringLiteral("fresh")), qPrintable(subjects.join(u'|')));
        QVERIFY(!lexists(slot) || (QFileInfo(slot).isFile() && !QFileInfo(slot).isSymLink()));
        QVERIFY(!lexists(slot + QStringLiteral(".new")));

        const QDir folder = QFileInfo(slot).dir();
        const QStringList aside = folder.entryList({QFileInfo(slot).fileName() + QStringLiteral(".set-aside-*")},
                                                   QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(aside.size(), message.isEmpty() ? 0 : 1);
        for (const QString &name : aside) {
            const QFileInfo file(folder.filePath(name));
            if (file.isDir() && !file.isSymLink())
                QDir(file.filePath()).removeRecursively();
            else
                ::unlink(QFile::encodeName(file.filePath()).constData());
        }
    }

    // One start removes every leftover of killed senders that no process holds, of whatever
    // kind, in one sweep; what a waiting sender holds, or was made within the last minute,
    // stays.
    void startSweepsEveryLeftoverInOneGo()
    {
        if (!haveTool(QStringLiteral("flock")))
            MAILWICK_SKIP_MISSING("needs flock");
        QTemporaryDir folder;
        const QString runtime = folder.filePath(QStringLiteral("runtime"));
        const QProcessEnvironment environment = withRuntimeFolder(runtime);
        const auto token = [&](int n) { return runtime + QStringLiteral("/mailwick-handover-%1.lock").arg(n); };
        const auto taken = [&](int n) { return token(n) + QStringLiteral(".taken"); };
        enum Kind { File, Fifo, Link };
        struct Leftover {
            QString path;
            Kind kind;
            bool old;
            bool stays;
        };
        // Each token file with its FIFO, made in both orders: the sweep must not depend on the
        // order the folder lists them in.
        const std::vector<Leftover> leftovers{
            {token(21), File, true, false},       {taken(21), Fifo, true, false},
            {taken(22), Fifo, true, false},       {token(22), File, true, false},
            {token(23), Fifo, true, false},       {taken(23), File, true, false},
            {token(24), File, true, false},       {taken(24), File, true, false},
            {token(25), Link, true, false},       {taken(26), Link, true, false},
            {taken(27), Fifo, true, false}, // its token file is long gone
            {token(28), File, true, true},        {taken(28), Fifo, true, true}, // held below
            {token(29), File, false, true},       {taken(29), Fifo, false, true},
        };
        const timespec longAgo{::time(nullptr) - 120, 0};
        const timespec times[2] = {longAgo, longAgo};
        for (const Leftover &file : leftovers) {
            const QByteArray path = QFile::encodeName(file.path);
            if (file.kind == File)
                writeTestFile(file.path, {});
            else if (file.kind == Fifo)
                QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            else
                QCOMPARE(::symlink("/nonexistent/mailwick-handover", path.constData()), 0);
            if (file.old)
                QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
        QProcess holder;
        QVERIFY(holdFileLock(holder, token(28)));

        QProcess start;
        start.setProcessEnvironment(environment);
        start.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=Sweep")});
        QVERIFY(start.waitForStarted());
        const QStringList windows = waitForWindows(kClassicTitle, 1, start.processId());
        QVERIFY2(!windows.isEmpty(), "the start did not get as far as its window");
        QVERIFY(pressUntilFinished(start, windows.first(), QStringLiteral("Return")));
        holder.kill();
        holder.waitForFinished();
        for (const Leftover &file : leftovers)
            QVERIFY2(lexists(file.path) == file.stays, qPrintable(file.path));
    }

    void findsClientsInsideWindowManagerFrames()
    {
        if (!haveTool(QStringLiteral("openbox")) || !haveTool(QStringLiteral("Xvfb")))
            MAILWICK_SKIP_MISSING("needs openbox and Xvfb");
        QTemporaryDir folder;
        ManagedDisplay display;
        QVERIFY(display.start());
        for (const char *sub : {"runtime", "config", "home"})
            QDir(folder.path()).mkpath(QLatin1String(sub));
        QFile::setPermissions(folder.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        display.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
        display.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        display.environment.insert(QStringLiteral("MAILWICK_HOME"), folder.filePath(QStringLiteral("home")));

        QProcess first;
        first.setProcessEnvironment(display.environment);
        first.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=one")});
        QVERIFY(first.waitForStarted());
        const QStringList firstWindows =
            waitForWindows(kClassicTitle, 1, first.processId(), display.environment);
        QVERIFY(!firstWindows.isEmpty());
        // Framed: the client is no longer a child of the root window.
        const QString tree = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")},
                                     display.environment);
        QVERIFY2(!tree.contains(QStringLiteral("\"You've got mail!\"")), qPrintable(tree));

        QProcess second;
        second.setProcessEnvironment(display.environment);
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/s=two")});
        QVERIFY(second.waitForFinished(10000));
        QVERIFY(!waitForWindows(kClassicTitle, 2, first.processId(), display.environment).isEmpty());
        first.kill();
        first.waitForFinished();
    }
};

MAILWICK_TEST_MAIN(HandOverTest)
#include "tst_handover.moc"
