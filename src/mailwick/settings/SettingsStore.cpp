#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QVariant>

namespace mailwick {

namespace {

QSettings openStore()
{
    // Named by path, not by organisation, so the file is Mailwick.conf and the environment
    // (XDG_CONFIG_HOME) is looked at on every access.
    return QSettings(settingsFilePath(), QSettings::IniFormat);
}

// "Software\Mailwick" is the file's top level; anything below it becomes a group
// ("Software\Mailwick\Report" is the group "Report"). Other paths keep their whole name.
QString groupFor(const QString &keyPath)
{
    QString path = keyPath;
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    if (path.compare(kMailwickKey, Qt::CaseInsensitive) == 0)
        return {};
    const QString prefix = kMailwickKey + QLatin1Char('\\');
    if (path.startsWith(prefix, Qt::CaseInsensitive))
        path = path.mid(prefix.size());
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString keyFor(const QString &keyPath, const QString &valueName)
{
    const QString group = groupFor(keyPath);
    return group.isEmpty() ? valueName : group + QLatin1Char('/') + valueName;
}

// The stored names of the group that equal the value name without regard to letter case
// (a hand-edited "timeout" is the value "TimeOut"), the exact spelling first.
QStringList storedSpellings(QSettings &store, const QString &keyPath, const QString &valueName)
{
    store.beginGroup(groupFor(keyPath));
    const QStringList names = store.childKeys();
    store.endGroup();
    QStringList spellings;
    for (const QString &name : names) {
        if (name.compare(valueName, Qt::CaseInsensitive) != 0)
            continue;
        if (name == valueName)
            spellings.prepend(name);
        else
            spellings.append(name);
    }
    return spellings;
}

// The value as the file holds it now, under its exact spelling or another; invalid when missing.
QVariant storedValue(const QString &keyPath, const QString &valueName)
{
    if (valueName.isEmpty())
        return {};
    QSettings store = openStore();
    store.sync();
    const QStringList spellings = storedSpellings(store, keyPath, valueName);
    if (spellings.isEmpty())
        return {};
    return store.value(keyFor(keyPath, spellings.first()));
}

// The file as it stands before a write, kept in case the write finds it damaged.
QByteArray storeBytes()
{
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > (64 << 20))
        return {};
    return file.readAll();
}

// A write over a file with damaged lines (a crash can leave a block of NULs in it) keeps
// the values QSettings could read and drops the rest; the damaged file is kept beside it, as
// "Mailwick.conf.damaged".
void keepDamagedStore(const QByteArray &bytes)
{
    QSaveFile kept(settingsFilePath() + QStringLiteral(".damaged"));
    if (kept.open(QIODevice::WriteOnly) && kept.write(bytes) == bytes.size())
        kept.commit();
}

// Qt's lock file is created empty and then given its owner's process id; a writer killed in
// between leaves an empty one that every later writer would wait 30 seconds for. With the
// turn held no writer of ours is at that step, and any other one writes the id at once: a
// lock still empty after a moment is left over.
void removeLeftOverLock()
{
    const QString path = settingsFilePath() + QStringLiteral(".lock");
    for (int waited = 0; waited <= 200; waited += 10) {
        const QFileInfo lock(path);
        if (!lock.exists() || lock.size() != 0)
            return;
        QThread::msleep(10);
    }
    if (QFileInfo(path).size() == 0)
        QFile::remove(path);
}

// What keeps the settings file from being written now, or nothing. Asked before a write
// touches Qt's store: a write that fails there stays pending in the process's cached copy of
// the file, where the next read sees it and the next good write stores it after all.
QString whatStopsAWrite(qint64 bytes)
{
    const QFileInfo file(settingsFilePath());
    if (file.isDir())
        return QStringLiteral("it is a folder");
    // Qt's writer replaces the file by a new one made beside it: try the same.
    QDir().mkpath(file.absolutePath());
    QTemporaryFile probe(file.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    const QStorageInfo disk(file.absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < bytes + (64 << 10))
        return QStringLiteral("the disk is full");
    return {};
}

SettingsWriteTurn &writeTurn()
{
    static SettingsWriteTurn turn;
    return turn;
}

// The turns this thread holds: a write inside a held turn must not wait for it again (the
// lock is the kernel's, and a second wait in the same process would wait for itself).
thread_local int heldTurns = 0;

struct HeldTurn {
    std::shared_ptr<void> turn;
    HeldTurn() { ++heldTurns; }
    ~HeldTurn() { --heldTurns; }
    HeldTurn(const HeldTurn &) = delete;
    HeldTurn &operator=(const HeldTurn &) = delete;
};

} // namespace

void setSettingsWriteTurn(SettingsWriteTurn turn)
{
    writeTurn() = std::move(turn);
}

std::shared_ptr<void> holdSettingsWriteTurn()
{
    auto held = std::make_shared<HeldTurn>();
    if (heldTurns == 1 && writeTurn()) {
        held->turn = writeTurn()();
        removeLeftOverLock();
    }
    return held;
}

QString settingsWriteProblem()
{
    const QString path = settingsFilePath();
    QString reason = whatStopsAWrite(0);
    if (reason.isEmpty())
        reason = QStringLiteral("the write failed");
    return QStringLiteral("cannot write the settings file %1: %2").arg(path, reason);
}

QString userConfigFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config);
}

QString settingsFilePath()
{
    return userConfigFolder() + QStringLiteral("/Mailwick/Mailwick.conf");
}

namespace {

QString settingTextOf(const QVariant &value)
{
    // Only plain text counts: a list ("a, b") or a stored variant of another type is missing.
    if (value.typeId() != QMetaType::QString)
        return kSettingError;
    const QString text = value.toString();
    const qsizetype nul = text.indexOf(QChar(0));
    const QString result = nul >= 0 ? text.left(nul) : text;
    return result.isEmpty() ? kSettingError : result;
}

} // namespace

QString readSetting(SettingsRoot, const QString &keyPath, const QString &valueName)
{
    return settingTextOf(storedValue(keyPath, valueName));
}

SettingsSnapshot SettingsSnapshot::take()
{
    SettingsSnapshot snapshot;
    QSettings store = openStore();
    store.sync();
    for (const QString &key : store.allKeys()) {
        snapshot.m_values.insert(key, store.value(key));
        const QString folded = key.toLower();
        if (!snapshot.m_folded.contains(folded))
            snapshot.m_folded.insert(folded, key);
    }
    return snapshot;
}

QString SettingsSnapshot::read(const QString &keyPath, const QString &valueName) const
{
    if (valueName.isEmpty())
        return kSettingError;
    const QString key = keyFor(keyPath, valueName);
    auto exact = m_values.constFind(key);
    if (exact == m_values.cend()) {
        const auto folded = m_folded.constFind(key.toLower());
        if (folded == m_folded.cend())
            return kSettingError;
        exact = m_values.constFind(*folded);
    }
    return settingTextOf(*exact);
}

bool writeSetting(SettingsRoot root, const QString &keyPath, const QString &valueName,
                  const QString &text)
{
    return writeSettings(root, {{keyPath, valueName, text}});
}

namespace {

// A value to write: a text, or a list (an empty list removes the value).
struct StoredValue {
    QString keyPath;
    QString valueName;
    QVariant value;
};

qint64 valueBytes(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", ")).size() + 8;
    return value.toString().size();
}

bool writeValues(const QList<StoredValue> &values)
{
    if (values.isEmpty())
        return true;
    for (const StoredValue &value : values) {
        if (value.valueName.isEmpty())
            return false;
    }
    const std::shared_ptr<void> turn = holdSettingsWriteTurn();
    const QByteArray before = storeBytes();
    qint64 bytes = before.size();
    for (const StoredValue &value : values)
        bytes += 4 * (value.keyPath.size() + value.valueName.size() + valueBytes(value.value));
    if (!whatStopsAWrite(bytes).isEmpty())
        return false;
    const auto removes = [](const QVariant &value) {
        return value.typeId() == QMetaType::QStringList && value.toStringList().isEmpty();
    };
    QSettings::Status status;
    {
        QSettings store = openStore();
        for (const StoredValue &value : values) {
            // One value under the table's spelling: other spellings of the name go.
            for (const QString &other : storedSpellings(store, value.keyPath, value.valueName)) {
                if (other != value.valueName || removes(value.value))
                    store.remove(keyFor(value.keyPath, other));
            }
            if (!removes(value.value))
                store.setValue(keyFor(value.keyPath, value.valueName), value.value);
        }
        // Every write locks the file and flushes it to disk: once for all the values.
        store.sync();
        status = store.status();
    }
    // The write reads the file first; a format error found there stays on the store though
    // the file was then written whole without the damaged lines.
    if (status == QSettings::FormatError) {
        keepDamagedStore(before);
        QSettings written = openStore();
        written.sync();
        status = written.status();
        for (const StoredValue &value : values) {
            const QVariant stored = written.value(keyFor(value.keyPath, value.valueName));
            if (removes(value.value) ? stored.isValid() : stored != value.value)
                status = QSettings::AccessError;
        }
    }
    return status == QSettings::NoError;
}

} // namespace

bool writeSettings(SettingsRoot, const QList<SettingText> &values)
{
    QList<StoredValue> stored;
    stored.reserve(values.size());
    for (const SettingText &value : values)
        stored.append({value.keyPath, value.valueName, value.list ? QVariant(*value.list) : QVariant(value.text)});
    return writeValues(stored);
}

QStringList readSettingList(SettingsRoot, const QString &keyPath, const QString &valueName)
{
    const QVariant value = storedValue(keyPath, valueName);
    if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QString)
        return {};
    QStringList entries;
    for (const QString &entry : value.toStringList()) {
        if (!entry.trimmed().isEmpty() && !entry.contains(QChar(0)))
            entries.append(entry);
    }
    return entries;
}

bool writeSettingList(SettingsRoot, const QString &keyPath, const QString &valueName,
                      const QStringList &entries)
{
    return writeValues({{keyPath, valueName, QVariant(entries)}});
}

} // namespace mailwick
