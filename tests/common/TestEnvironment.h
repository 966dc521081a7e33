#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTest>

namespace mailwick::test {

// Points the data folder, the settings file and the cache at a fresh temporary folder that
// lives as long as the test program. Call before anything reads a setting.
void useTemporaryFolders();
QString temporaryRoot();

// Writes the bytes to the file, creating its folder; returns the path.
QString writeTestFile(const QString &path, const QByteArray &content);
// The file's bytes, or nothing when it cannot be read.
QByteArray contentOf(const QString &path);
// The names of the plain files in the folder, in name order.
QStringList filesIn(const QString &folder);

// Sets or clears the file system's immutable flag, with which not even root deletes the file
// (to make a delete fail); false where the file system or the user cannot.
bool setImmutable(const QString &path, bool on);

// Takes an exclusive flock on the file in another process, which holds it until killed (it
// sleeps, so killing it lets the lock go); true once the lock is seen held.
// The process that listens on the local socket at the path: its pid, or 0 when nobody does.
qint64 socketListenerPid(const QString &path);
bool holdFileLock(QProcess &holder, const QString &path);

// Whether the program was built with MAILWICK_TEST_HOOKS, so a process started with the
// MAILWICK_TEST_* variables (records/Clock.h) takes its clock and waits from them.
bool testHooksBuiltIn();

// Removes the settings file and the data folder, so a test starts from nothing.
void clearSettingsAndData();

// The window's control of that object name; a test without it cannot go on.
template <typename T>
T *child(QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Skips. A test program that skipped something and failed nothing ends with
// kSkippedStatus, which CTest shows as skipped rather than passed.
inline constexpr int kSkippedStatus = 77;
int &skippedCount();
int exitStatus(int failures);

} // namespace mailwick::test

// A test that cannot run in this environment (root, a file system without a feature).
#define MAILWICK_SKIP(reason)                                                                  \
    do {                                                                                       \
        ++mailwick::test::skippedCount();                                                      \
        QSKIP(reason);                                                                         \
    } while (false)

// A test that needs a tool this machine lacks. Where every tool is promised (CI is set) that
// is a fault of the set-up, not a reason to pass.
#define MAILWICK_SKIP_MISSING(reason)                                                          \
    do {                                                                                       \
        if (qEnvironmentVariableIsSet("CI"))                                                   \
            QFAIL("missing under CI: " reason);                                                \
        MAILWICK_SKIP(reason);                                                                 \
    } while (false)

#define MAILWICK_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char **argv)                                                            \
    {                                                                                          \
        mailwick::test::useTemporaryFolders();                                                 \
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))                                     \
            qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsSet("DISPLAY") ? "xcb" : "offscreen"); \
        QApplication app(argc, argv);                                                          \
        TestClass testObject;                                                                  \
        return mailwick::test::exitStatus(QTest::qExec(&testObject, argc, argv));             \
    }

#define MAILWICK_TEST_CORE_MAIN(TestClass)                                                     \
    int main(int argc, char **argv)                                                            \
    {                                                                                          \
        mailwick::test::useTemporaryFolders();                                                 \
        QCoreApplication app(argc, argv);                                                      \
        TestClass testObject;                                                                  \
        return mailwick::test::exitStatus(QTest::qExec(&testObject, argc, argv));             \
    }

// For a test that keeps the platform it was started with; its folders are its own all the same,
// set before its members copy the environment for the programs they start.
#define MAILWICK_TEST_PLAIN_MAIN(TestClass)                                                    \
    int main(int argc, char **argv)                                                            \
    {                                                                                          \
        mailwick::test::useTemporaryFolders();                                                 \
        QApplication app(argc, argv);                                                          \
        TestClass testObject;                                                                  \
        return mailwick::test::exitStatus(QTest::qExec(&testObject, argc, argv));             \
    }
