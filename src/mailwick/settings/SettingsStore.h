#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace mailwick {

// The one root the program keeps its settings under: the current user's.
enum class SettingsRoot { CurrentUser };

inline const QString kMailwickKey = QStringLiteral("Software\\Mailwick");
inline const QString kReportKey = QStringLiteral("Software\\Mailwick\\Report");
inline const QString kSettingError = QStringLiteral("error");

// Returns the stored text, or "error" when the value is missing, empty or not plain text.
// Nothing is cached: each read sees what any process wrote last. Value names match without
// regard to letter case, the exact spelling first.
QString readSetting(SettingsRoot root, const QString &keyPath, const QString &valueName);

// The settings file read once, for a notification that reads a dozen values while it opens:
// each read gives what readSetting gave at the moment the snapshot was taken.
class SettingsSnapshot {
public:
    static SettingsSnapshot take();
    QString read(const QString &keyPath, const QString &valueName) const;

private:
    QHash<QString, QVariant> m_values; // by the stored key
    QHash<QString, QString> m_folded;  // lower-case key: the first stored spelling
};

// Stores the text under the given spelling of the name, replacing a value whose name differs
// only in letter case. False when the file could not be written: the old value stays.
[[nodiscard]] bool writeSetting(SettingsRoot root, const QString &keyPath, const QString &valueName,
                                const QString &text);

// A list value ("a, b" in the file, as QSettings writes a list): its entries, empty ones
// dropped; a plain text is a list of one; missing, nothing. Writing an empty list removes it.
QStringList readSettingList(SettingsRoot root, const QString &keyPath, const QString &valueName);
[[nodiscard]] bool writeSettingList(SettingsRoot root, const QString &keyPath, const QString &valueName,
                                    const QStringList &entries);

// Several values in one write: the file is locked, flushed and replaced once for all of
// them, and another process sees all of them or none. False as writeSetting: none changed.
struct SettingText {
    QString keyPath;
    QString valueName;
    QString text;
    std::optional<QStringList> list = {}; // set: stored as a list (readSettingList), not the text
};
[[nodiscard]] bool writeSettings(SettingsRoot root, const QList<SettingText> &values);

// Why the settings file cannot be written now, for a message to the user: the path and what
// the system says of it ("... Mailwick.conf: Is a directory").
QString settingsWriteProblem();

// Where the program's writers take turns before a write. The file's own lock (Qt's lock
// file) makes a waiter poll in ever longer sleeps, up to seconds, so a crowd of processes
// writing at once would leave it idle between them; a turn given from outside (a lock the
// kernel hands on at once) keeps that lock free whenever one of them reaches it. The turn is
// held while the returned object lives. Unset: the file's own lock alone.
using SettingsWriteTurn = std::function<std::shared_ptr<void>()>;
void setSettingsWriteTurn(SettingsWriteTurn turn);

// Holds the turn while the returned object lives, so that a read, what is decided on it and
// its write are one step for every process (two that end the same quiet time cannot both
// see it running). Writes of this thread meanwhile go without waiting for the turn again.
[[nodiscard]] std::shared_ptr<void> holdSettingsWriteTurn();

// The user's configuration folder: $XDG_CONFIG_HOME when absolute, else ~/.config; cleaned.
QString userConfigFolder();
// The settings file: $XDG_CONFIG_HOME/Mailwick/Mailwick.conf.
QString settingsFilePath();

} // namespace mailwick
