/*
 * Builds the about window's text without any widgets: the identity lines, the wrapping of one line
 * to a pixel width the caller measures, and the choice of home page. For a local project address,
 * the home page becomes the installed README when one is found from the program's folder, and it
 * falls back to the source tree's README when the address's file is missing.
 */
#include "AboutList.h"

#include "about/ProjectIdentity.h"
#include "records/Folders.h"

#include <QDir>
#include <QFileInfo>

namespace mailwick {

QStringList aboutList(const QString &programFile, const QString &programFolder)
{
    const QString name = QString::fromLatin1(project::kName);
    return {
        QStringLiteral("Version: %1.%2.%3")
            .arg(project::kVersionMajor)
            .arg(project::kVersionMinor)
            .arg(project::kVersionPatch),
        QStringLiteral("Comments: Mailwick is one of a family of small mail companions for the "
                       "desktop: the notifier, its Facelet face reader and its animated agent."),
        QStringLiteral("EXE Name: ") + QFileInfo(programFile).completeBaseName(),
        QStringLiteral("Copyright: Copyright (C) 2026 the Mailwick developers, under the MIT License"),
        QStringLiteral("Warranties: Provided on AS-IS basis."),
        QStringLiteral("Path: ") + programFolder,
        QStringLiteral("Product Name: ") + name,
        QStringLiteral("Old Name / AKA: Post Lantern"),
        QStringLiteral("Title: ") + name,
    };
}

QStringList wrapAboutLine(const QString &line, int width, const std::function<int(const QString &)> &textWidth)
{
    QStringList lines;
    QString rest = line;
    // The loop stops once the rest fits, or at one character, which stays whole even when wider
    // than width. Each pass takes at least one character, so the loop ends. Example, with
    // textWidth counting characters and width 10: "Path: /usr/local/bin" gives "Path:", "/usr/"
    // and "local/bin".
    while (textWidth(rest) > width && rest.size() > 1) {
        // The longest head that fits, at least one character.
        qsizetype fits = 1;
        while (fits < rest.size() && textWidth(rest.left(fits + 1)) <= width)
            ++fits;
        // Cut at a blank, else after a "/" of a path, else where the width runs out.
        const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), fits);
        const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'), fits - 1);
        if (blank > 0) {
            lines.append(rest.left(blank));
            rest = rest.mid(blank + 1);
        } else if (slash > 0) {
            lines.append(rest.left(slash + 1));
            rest = rest.mid(slash + 1);
        } else {
            lines.append(rest.left(fits));
            rest = rest.mid(fits);
        }
    }
    lines.append(rest);
    return lines;
}

QUrl homePageUrl(const QString &address, const QString &fallbackFile)
{
    const QUrl url(address);
    // Only a local address whose file is missing is replaced, and only by a fallback that exists;
    // any other address, web or local, is returned unchanged.
    if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isFile()
        && QFileInfo(fallbackFile).isFile())
        return QUrl::fromLocalFile(fallbackFile);
    return url;
}

QUrl homePageUrl()
{
    QString address = QString::fromUtf8(project::kHomePage);
    // The installed README, wherever the tree was installed (the address names the default
    // prefix's place).
    const QString installed = QDir::cleanPath(programFolder() + QLatin1Char('/')
                                              + QLatin1String(project::kDocsFromProgram)
                                              + QStringLiteral("/README.md"));
    if (QUrl(address).isLocalFile() && QFileInfo(installed).isFile())
        address = QUrl::fromLocalFile(installed).toString();
    return homePageUrl(address, QString::fromUtf8(project::kSourceReadme));
}

} // namespace mailwick
