#pragma once

#include <QString>

namespace mailwick {

// The one root the program keeps its settings under: the current user's.
enum class SettingsRoot { CurrentUser };

inline const QString kMailwickKey = QStringLiteral("Software\\Mailwick");
inline const QString kReportKey = QStringLiteral("Software\\Mailwick\\Report");
inline const QString kSettingError = QStringLiteral("error");
inline const QString kSettingSuccess = QStringLiteral("Success");

// Returns the stored text, or "error" when the value is missing, empty or not plain text.
// Nothing is cached: each read sees what any process wrote last. Value names match without
// regard to letter case, the exact spelling first.
QString ReadSetting(SettingsRoot root, const QString &keyPath, const QString &valueName);

// Stores the text under the given spelling of the name, replacing a value whose name differs
// only in letter case, and returns "Success", or "error" when the file could not be written.
QString WriteSetting(SettingsRoot root, const QString &keyPath, const QString &valueName,
                     const QString &text);

// The settings file: $XDG_CONFIG_HOME/Mailwick/Mailwick.conf.
QString settingsFilePath();

} // namespace mailwick
