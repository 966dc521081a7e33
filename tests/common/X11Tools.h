#pragma once

// Looking at and driving real windows on the X server through xdotool and xwininfo.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

namespace mailwick::test {

bool haveTool(const QString &name);
QString runTool(const QString &program, const QStringList &arguments,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// Visible windows whose title is exactly the given one; with a pid, only that process's.
QStringList windowsTitled(const QString &title, qint64 pid = 0,
                          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// The process that shows the window, as the window says; 0 when it says none.
qint64 windowPid(const QString &window,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// Waits until at least count such windows are visible; returns them (empty on time-out).
QStringList waitForWindows(const QString &title, int count = 1, qint64 pid = 0,
                           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

void pressKey(const QString &window, const QString &key,
              const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// A window that has just been mapped may not take the first key yet: press until the process
// has ended.
bool pressUntilFinished(QProcess &process, const QString &window, const QString &key);
// Presses until the window is gone.
bool pressUntilClosed(const QString &window, const QString &key);

// Where the window's inside stands on the screen and its size, as xwininfo tells; empty when
// the window is unknown.
QRect windowGeometry(const QString &window,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// What the X server holds for the window ("root": the whole screen), read by ImageMagick's
// import; a null image when it could not be read.
QImage screenshot(const QString &window,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

} // namespace mailwick::test
