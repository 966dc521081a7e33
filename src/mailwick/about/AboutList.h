#pragma once

// What the about window says about the program, without the window.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace mailwick {

// The identity list, one line each, in its fixed order, for the program file that runs and
// the folder it runs from.
QStringList aboutList(const QString &programFile, const QString &programFolder);

// One line of the list cut into lines no wider than width (as textWidth measures them): after
// a blank, else after a "/" of a path, else where the width runs out. A blank at a cut is
// dropped.
QStringList wrapAboutLine(const QString &line, int width, const std::function<int(const QString &)> &textWidth);

// The home page to open: the project's address, except that an address naming a local file
// that is not there (a program that runs where it was built) gives the fallback file.
QUrl homePageUrl(const QString &address, const QString &fallbackFile);
// The project's own home page.
QUrl homePageUrl();

} // namespace mailwick
