/*
 * Manages the desktop autostart entry that runs the program with -Schedule at login. It builds the
 * entry's text with the program quoted for its Exec line, tells whether an existing entry is
 * switched off, and writes or removes the entry.
 */
#include "SessionStart.h"

#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace mailwick {

QString sessionStartEntryPath()
{
    // Beside the settings file, wherever that is found.
    return userConfigFolder() + QStringLiteral("/autostart/mailwick.desktop");
}

QString desktopExecProgram(const QString &program)
{
    // A program containing any of these characters is quoted as a whole.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = program;
    if (std::any_of(program.cbegin(), program.cend(), [](QChar c) { return reserved.contains(c); })) {
        argument = QStringLiteral("\"");
        for (const QChar c : program) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    }
    // The value's own escapes come on top of the quoting: a backslash doubles, and "%" would
    // start a field code.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return argument;
}

QByteArray sessionStartEntry(const QString &program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Mailwick\n"
           "Comment=Kept messages in the panel, and their reminders\n"
           "Exec=" + desktopExecProgram(program).toUtf8() + " -Schedule\n"
           "Icon=mailwick\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool startsWithSession()
{
    QFile entry(sessionStartEntryPath());
    // No entry, or one that cannot be read, means no start with the session.
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    while (!entry.atEnd()) {
        const QByteArray line = entry.readLine(64 * 1024).trimmed();
        // Only keys in the [Desktop Entry] group count, compared as whole trimmed lines. An entry
        // with neither switch-off line counts as on.
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false"))
            return false;
    }
    return true;
}

bool setStartWithSession(bool on, const QString &program, QString *problem)
{
    const QString path = sessionStartEntryPath();
    QString reason;
    if (!on) {
        QFile entry(path);
        // An entry that is already gone counts as removed.
        if (!entry.exists() || entry.remove())
            return true;
        reason = entry.errorString();
    } else {
        // The folder is made first because QSaveFile does not create it. The entry is replaced
        // only on commit, so a failed write leaves any old entry as it was.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile entry(path);
        if (entry.open(QIODevice::WriteOnly) && entry.write(sessionStartEntry(program)) >= 0 && entry.commit())
            return true;
        reason = entry.errorString();
    }
    // problem may be null; then only the false return reports the failure.
    if (problem)
        *problem = QStringLiteral("cannot %1 the autostart entry %2: %3")
                       .arg(on ? QStringLiteral("write") : QStringLiteral("remove"), path, reason);
    return false;
}

} // namespace mailwick
