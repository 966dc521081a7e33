/*
 * Reads and writes the user's mail accounts in the settings store. readAccounts walks the stored,
 * ordered id list and skips ids that are unusable or repeated. It builds each Account from that
 * id's own key, falling back to defaults for values that are missing or out of range.
 * writeAccounts puts every value of every account into one batch for writeSettings. The batch also
 * holds removals for ids that were stored before but are no longer listed, and the new id list
 * itself. newAccountId picks the first free "AccountN" id.
 */
#include "AccountSettings.h"

#include "settings/SettingsStore.h"

#include <QSet>

namespace mailwick {
namespace {

// Each account's values sit one level below this key, under a subkey named by its id.
const QString kAccountsKey = QStringLiteral("Software\\Mailwick\\Accounts");

// Tls has no return inside the switch, so it reaches the "TLS" return after it.
QString securityText(AccountSecurity security)
{
    switch (security) {
    case AccountSecurity::StartTls: return QStringLiteral("STARTTLS");
    case AccountSecurity::Plain: return QStringLiteral("Plain");
    case AccountSecurity::Tls: break;
    }
    return QStringLiteral("TLS");
}

// The match ignores case, so "starttls" gives StartTls; an empty, misspelt or unknown text gives
// Tls.
AccountSecurity securityFrom(const QString &text)
{
    if (text.compare(QStringLiteral("STARTTLS"), Qt::CaseInsensitive) == 0)
        return AccountSecurity::StartTls;
    if (text.compare(QStringLiteral("Plain"), Qt::CaseInsensitive) == 0)
        return AccountSecurity::Plain;
    return AccountSecurity::Tls; // the safe choice for anything else
}

// When the store reports kSettingError, the caller gets an empty string instead of the error
// marker.
QString value(const QString &key, const char *name)
{
    const QString text = readSetting(SettingsRoot::CurrentUser, key, QString::fromLatin1(name));
    return text == kSettingError ? QString() : text;
}

// Text that does not parse, or a number outside [low, high], yields fallback. For example, Port
// "70000" or "abc" gives defaultPort(security).
int number(const QString &key, const char *name, int fallback, int low, int high)
{
    bool ok = false;
    const int n = value(key, name).toInt(&ok);
    return ok && n >= low && n <= high ? n : fallback;
}

Account readAccount(const QString &id)
{
    // For the id "Account1" this is Software\Mailwick\Accounts\Account1.
    const QString key = kAccountsKey + QLatin1Char('\\') + id;
    Account account;
    account.id = id;
    account.name = value(key, "Name");
    account.host = value(key, "Host");
    account.security = securityFrom(value(key, "Security"));
    // Security is read first, so the default port follows it when Port is missing or invalid.
    account.port = number(key, "Port", defaultPort(account.security), 1, 65535);
    account.user = value(key, "User");
    const QStringList folders = readSettingList(SettingsRoot::CurrentUser, key, QStringLiteral("Folders"));
    // An empty or missing list keeps the Account's default folders.
    if (!folders.isEmpty())
        account.folders = folders;
    // Passing the field's current value as the fallback keeps the Account default when the stored
    // number is bad.
    account.idleConnections = number(key, "IdleConnections", account.idleConnections, 0, 100);
    account.pollMinutes = number(key, "PollMinutes", account.pollMinutes, 1, 24 * 60);
    // Only "Command", in any case, selects the command; anything else, including nothing, means
    // the keyring.
    account.secretSource = value(key, "Secret").compare(QStringLiteral("Command"), Qt::CaseInsensitive) == 0
                               ? SecretSource::Command
                               : SecretSource::Keyring;
    account.passwordCommand = value(key, "PasswordCommand");
    // Lower case matches the lower-case hex that certificateFingerprint produces.
    account.acceptedCertificate = value(key, "AcceptedCertificate").toLower();
    if (account.name.isEmpty())
        account.name = account.user.isEmpty() ? account.host : account.user + QLatin1Char('@') + account.host;
    return account;
}

// An id names a settings key and state files: letters, digits, '-' and '_' only.
bool usableId(const QString &id)
{
    // The unicode() < 128 test keeps letters and digits to ASCII, so "Account 1" (a space) and
    // "Konto-ä" are both rejected.
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (const QChar c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    return true;
}

// The values of accounts no longer listed go, so that nothing of a removed account (its
// password command, an accepted certificate) stays behind for a later one of that id.
void removeUnlisted(const QStringList &ids, QList<SettingText> &values)
{
    // These names must match the ones writeAccounts puts for each account.
    static const char *const names[] = {"Name", "Host", "Port", "Security", "User", "Folders", "IdleConnections",
                                        "PollMinutes", "Secret", "PasswordCommand", "AcceptedCertificate"};
    // This reads the list still in the store, which writeSettings has not yet replaced, so it sees
    // the accounts as they were before this write.
    for (const QString &old : readSettingList(SettingsRoot::CurrentUser, kMailwickKey, QStringLiteral("Accounts"))) {
        if (ids.contains(old) || !usableId(old))
            continue;
        for (const char *name : names) // an empty list removes the value
            values.append({kAccountsKey + QLatin1Char('\\') + old, QString::fromLatin1(name), QString(), QStringList()});
    }
}

} // namespace

QList<Account> readAccounts()
{
    QList<Account> accounts;
    QSet<QString> seen;
    for (const QString &id : readSettingList(SettingsRoot::CurrentUser, kMailwickKey, QStringLiteral("Accounts"))) {
        // A repeated id keeps only its first occurrence and position.
        if (!usableId(id) || seen.contains(id))
            continue;
        seen.insert(id);
        accounts.append(readAccount(id));
    }
    return accounts;
}

// One unusable id fails the whole write before anything is stored.
bool writeAccounts(const QList<Account> &accounts)
{
    QList<SettingText> values;
    QStringList ids;
    for (const Account &a : accounts) {
        if (!usableId(a.id))
            return false;
        ids.append(a.id);
        const QString key = kAccountsKey + QLatin1Char('\\') + a.id;
        const auto put = [&](const char *name, const QString &text) {
            values.append({key, QString::fromLatin1(name), text});
        };
        put("Name", a.name);
        put("Host", a.host);
        put("Port", QString::number(a.port));
        put("Security", securityText(a.security));
        put("User", a.user);
        // Folders is written as a list, with empty text.
        values.append({key, QStringLiteral("Folders"), QString(), a.folders});
        put("IdleConnections", QString::number(a.idleConnections));
        put("PollMinutes", QString::number(a.pollMinutes));
        put("Secret", a.secretSource == SecretSource::Command ? QStringLiteral("Command") : QStringLiteral("Keyring"));
        put("PasswordCommand", a.passwordCommand);
        put("AcceptedCertificate", a.acceptedCertificate);
    }
    // Removals go into the same batch, so old values and the new list change in one write.
    removeUnlisted(ids, values);
    values.append({kMailwickKey, QStringLiteral("Accounts"), QString(), ids});
    return writeSettings(SettingsRoot::CurrentUser, values);
}

// For ids Account1 and Account3 the result is Account2. The loop ends because the set of taken ids
// is finite.
QString newAccountId(const QList<Account> &accounts)
{
    QSet<QString> taken;
    for (const Account &a : accounts)
        taken.insert(a.id);
    for (int n = 1;; ++n) {
        const QString id = QStringLiteral("Account%1").arg(n);
        if (!taken.contains(id))
            return id;
    }
}

} // namespace mailwick
