/*
 * Turns rows of the settings table into calls on the settings store, always under the current
 * user's root. Each value is read by its row's rule: text falls back to the row's default, guarded
 * numbers need every character a digit, whole numbers take the text's leading number truncated,
 * and widths accept only 1 to 1,000,000. Each reader comes in two forms, one asking the file now
 * and one reading a snapshot taken once, so a caller reading many values can pay for one read of
 * the file.
 */
#include "Settings.h"

#include "records/TextHelpers.h"

#include <cmath>
#include <limits>

namespace mailwick {

QString readSetting(const SettingName &setting)
{
    return readSetting(SettingsRoot::CurrentUser, QLatin1String(setting.keyPath),
                       QLatin1String(setting.name));
}

QString readSetting(const SettingsSnapshot &snapshot, const SettingName &setting)
{
    return snapshot.read(QLatin1String(setting.keyPath), QLatin1String(setting.name));
}

bool writeSetting(const SettingName &setting, const QString &text)
{
    return writeSetting(SettingsRoot::CurrentUser, QLatin1String(setting.keyPath),
                        QLatin1String(setting.name), text);
}

bool writeSettings(const QList<SettingWrite> &writes)
{
    QList<SettingText> values;
    values.reserve(writes.size());
    for (const SettingWrite &write : writes)
        values.append({QLatin1String(write.setting.keyPath), QLatin1String(write.setting.name), write.text});
    return writeSettings(SettingsRoot::CurrentUser, values);
}

int guardedNumber(const QString &text, int fallback)
{
    // The stored "error" and an empty text are both "not set".
    if (text.isEmpty() || !allDigits(text))
        return fallback;
    // toInt fails on a number too large for an int, so "99999999999" passes the digit test and
    // still gives the fallback.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

long long wholeNumberPart(const QString &text)
{
    // Like a BASIC Val: leading blanks, an optional sign, digits, an optional fraction.
    const QString t = text.trimmed();
    // Example: "  -12.7abc" trims to "-12.7abc"; the sign is skipped, "12" and ".7" are taken,
    // "-12.7" parses, and the result is -12.
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    const qsizetype digitsStart = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    qsizetype end = i;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9')
            ++i;
        end = i;
    }
    // No digits before or after the point, as in "", "-", "." or "+.", gives 0.
    if (end == digitsStart || (end == digitsStart + 1 && t[digitsStart] == QLatin1Char('.')))
        return 0;
    bool ok = false;
    const double value = t.left(end).toDouble(&ok);
    // A long run of digits can overflow the double to infinity, which gives 0 rather than a
    // clamped value.
    if (!ok || !std::isfinite(value))
        return 0;
    const double whole = std::trunc(value);
    // The bounds are excluded because the long long maximum rounds up to 2^63 as a double, where
    // the cast would overflow.
    if (whole >= static_cast<double>(std::numeric_limits<long long>::max())
        || whole <= static_cast<double>(std::numeric_limits<long long>::min()))
        return 0;
    return static_cast<long long>(whole);
}

QString settingText(const TextSetting &setting, const QString &text)
{
    // Both a missing value and a stored empty one read as "error", so a row such as
    // MessageFileExtension then gives its fallback "MSG".
    if (text.isEmpty() || text == kSettingError)
        return QString::fromLatin1(setting.fallback);
    return text;
}

int guardedNumber(const GuardedSetting &setting, const QString &text)
{
    return guardedNumber(text, setting.fallback);
}

QString readText(const TextSetting &setting)
{
    return settingText(setting, readSetting(setting));
}

int readGuardedNumber(const GuardedSetting &setting)
{
    return guardedNumber(setting, readSetting(setting));
}

long long readWholeNumber(const SettingName &setting)
{
    return wholeNumberPart(readSetting(setting));
}

QString readText(const SettingsSnapshot &snapshot, const TextSetting &setting)
{
    return settingText(setting, readSetting(snapshot, setting));
}

int readGuardedNumber(const SettingsSnapshot &snapshot, const GuardedSetting &setting)
{
    return guardedNumber(setting, readSetting(snapshot, setting));
}

long long readWholeNumber(const SettingsSnapshot &snapshot, const SettingName &setting)
{
    return wholeNumberPart(readSetting(snapshot, setting));
}

bool pauseOnHover(const SettingsSnapshot &snapshot)
{
    // Any number other than 0 turns it on, and a missing value reads as the row's default of 1.
    return readGuardedNumber(snapshot, setting::PauseOnHover) != 0;
}

bool dialogOnPointerScreen(const SettingsSnapshot &snapshot)
{
    // Only exactly 1 turns it on; a missing value reads as the default 0.
    return readGuardedNumber(snapshot, setting::DialogScreen) == 1;
}

QString messageFileExtension(const SettingsSnapshot &snapshot)
{
    return readText(snapshot, setting::MessageFileExtension);
}

int readWidth(const WidthSetting &setting)
{
    const long long value = readWholeNumber(setting);
    // Example: "1440.9" gives 1440; "0", "-5" or "2000000" give the row's fallback, 1000 for every
    // column of the report list.
    return value > 0 && value <= 1000000 ? int(value) : setting.fallback;
}

bool pauseOnHover()
{
    return readGuardedNumber(setting::PauseOnHover) != 0;
}

bool quietWhenFullScreen()
{
    return readGuardedNumber(setting::QuietWhenFullScreen) == 1;
}

bool dialogOnPointerScreen()
{
    return readGuardedNumber(setting::DialogScreen) == 1;
}

bool statusIconShown()
{
    return readGuardedNumber(setting::StatusIcon) != 0;
}

bool badgeShowsUnread()
{
    return readGuardedNumber(setting::BadgeShows) != 0;
}

QStringList readList(const SettingName &setting)
{
    return readSettingList(SettingsRoot::CurrentUser, QString::fromLatin1(setting.keyPath),
                           QString::fromLatin1(setting.name));
}

bool writeList(const SettingName &setting, const QStringList &entries)
{
    return writeSettingList(SettingsRoot::CurrentUser, QString::fromLatin1(setting.keyPath),
                            QString::fromLatin1(setting.name), entries);
}

QString messageFileExtension()
{
    return readText(setting::MessageFileExtension);
}

} // namespace mailwick
