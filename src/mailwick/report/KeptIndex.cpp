/*
 * Keeps a sorted vector of small File records whose names are packed into one string, plus a map
 * of alarms for the files that hold one. scan() starts the folder watch on first use and relists
 * the folder only when the watch reports a change to a file with the extension, or cannot see
 * every change. It then reads unread files for one slice and checks every alarm. Reading goes on
 * in zero-interval slices from the event loop until the cursor passes the last file, which emits
 * readingFinished. refresh() rereads named files whose identity digest changed, and each alarm
 * check gets a callback that writes back only while the file's identity still matches.
 */
#include "KeptIndex.h"

#include "ReportFields.h"
#include "platform/FolderChanges.h"
#include "records/OpenFolder.h"
#include "records/EncodedWords.h"
#include "records/FileTests.h"
#include "records/FolderListing.h"
#include "records/MessageFields.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace mailwick {

namespace {

// Whatever changes when another file takes the name, or the file is rewritten.
quint64 digestOf(const FileIdentity &id)
{
    // Each value is folded into h in a fixed order: device, inode, size, then the seconds and
    // nanoseconds of the modified, changed and born times. Reordering the mix calls changes every
    // digest, so each file already read would look changed and be read again.
    quint64 h = 1469598103934665603ull;
    const auto mix = [&h](quint64 value) {
        h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 1099511628211ull;
    };
    mix(id.device);
    mix(id.inode);
    mix(quint64(id.size));
    for (const FileTime &t : {id.modified, id.changed, id.born}) {
        mix(quint64(t.seconds));
        mix(t.nanoseconds);
    }
    return h ? h : 1; // 0 stands for a file not read yet
}

// In nanoseconds: messages kept within one millisecond still come one after the other.
qint64 arrivalNs(const FileIdentity &id)
{
    const FileTime t = id.arrival();
    // For example, 2 seconds and 500 nanoseconds give 2000000500, so two files kept within the
    // same millisecond still get different arrivals.
    return t.seconds * 1000000000 + t.nanoseconds;
}

} // namespace

KeptIndex::KeptIndex(QString folder, QString extension, Clock clock, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_dotExtension('.' + QFile::encodeName(extension)),
      m_clock(std::move(clock)), m_alarmCheck(nullptr)
{
    // Zero interval and single-shot: the next slice runs on the next pass of the event loop. It
    // reads for kSliceMs and checks only the alarms found in that slice, and readFor restarts the
    // timer while files are left.
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, [this] { runAlarmChecks(readFor(kSliceMs)); });
    // Single-shot follow timer: a change starts it only when it is idle, so a burst of changes
    // gives one scan kFollowMs after the first change.
    m_follow.setSingleShot(true);
    m_follow.setInterval(kFollowMs);
    connect(&m_follow, &QTimer::timeout, this, &KeptIndex::scan);
}

KeptIndex::~KeptIndex() = default;

std::string_view KeptIndex::nameOf(const File &file) const
{
    return {m_names.data() + file.nameStart, file.nameLength};
}

KeptIndex::File *KeptIndex::find(std::string_view name)
{
    const auto at = std::lower_bound(m_files.begin(), m_files.end(), name,
                                     [this](const File &file, std::string_view n) { return nameOf(file) < n; });
    return at != m_files.end() && nameOf(*at) == name ? &*at : nullptr;
}

void KeptIndex::scan()
{
    // Only the first scan has no watcher yet, so the watcher's absence marks the first scan.
    const bool first = !m_changes;
    if (first) {
        // Watching from before the first listing, so every change after it is seen.
        m_changes = std::make_unique<FolderChanges>(m_folder);
        m_changes->setChangeHandler([this] {
            if (!m_follow.isActive())
                m_follow.start();
        });
    }
    // Stopped here so that a follow already pending does not run a second scan right after this
    // one.
    m_follow.stop();
    const std::optional<QSet<QByteArray>> changed = m_changes->take();
    const bool local = m_changes->seesEveryChange();
    // Relist on the first scan, when take() gives no set of names, or when the watch cannot see
    // every change. Otherwise relist only if some changed name ends with the extension.
    bool relisting = first || !changed || !local;
    if (!relisting) {
        relisting = std::any_of(changed->cbegin(), changed->cend(), [this](const QByteArray &name) {
            return endsWithExtension(name.constData(), size_t(name.size()), m_dotExtension);
        });
    }
    if (relisting) {
        const OpenFolder folder(m_folder);
        // nullopt makes relist check the identity of every read file, because here the set of
        // changed names cannot be relied on.
        relist(folder.fd(), first || !local ? std::nullopt : changed);
    }
    // Those read now are checked with all the others: a file is checked from the scan that
    // first reads it on, so an alarm due in that minute fires.
    readFor(kSliceMs);
    // Every alarm held is checked on each scan, not only the ones just read.
    runAlarmChecks(allAlarms());
}

void KeptIndex::relist(int folderFd, const std::optional<QSet<QByteArray>> &changed)
{
    // The new name store: places holds (offset, length) pairs into names, sorted below while the
    // bytes stay where they were appended.
    std::string names;
    std::vector<std::pair<quint32, quint32>> places;
    places.reserve(m_files.size());
    names.reserve(m_names.size());
    const bool there = listFolderFiles(folderFd, m_dotExtension, [&](std::string_view name, quint64) {
        places.emplace_back(quint32(names.size()), quint32(name.size()));
        names.append(name);
    });
    if (!there) {
        // No folder: the files that have gone are dropped, the others stay as they are.
        m_cursor = 0;
        // The cursor is reset because erasing shifts the positions of the files that remain.
        std::erase_if(m_files, [this](const File &file) {
            return !fileExists(m_folder + QFile::decodeName(QByteArray(nameOf(file).data(), qsizetype(file.nameLength))));
        });
        recount();
        return;
    }
    // Name order is what find()'s lower_bound depends on, both here for the new vector and later.
    std::sort(places.begin(), places.end(), [&names](const auto &a, const auto &b) {
        return std::string_view(names.data() + a.first, a.second) < std::string_view(names.data() + b.first, b.second);
    });
    std::vector<File> files;
    files.reserve(places.size());
    for (const auto &[start, length] : places) {
        const std::string_view name(names.data() + start, length);
        File file;
        // find() still searches the old m_files, which is replaced only after the loop. A known
        // file that is not gone keeps its digest, arrival and read flag, while a gone or unknown
        // one starts unread.
        if (const File *old = find(name); old && !old->gone) {
            file = *old;
            // Only read files are checked again, and only those the watch named, or all of them
            // when changed is nullopt. A file whose digest differs is marked unread, and one that
            // vanished is left out of the new list.
            if (file.read && (!changed || changed->contains(QByteArray(name.data(), qsizetype(length))))) {
                const std::optional<FileIdentity> now = fileIdentityAt(folderFd, QByteArray(name.data(), qsizetype(length)));
                if (!now || !now->regular)
                    continue; // gone since the listing
                if (digestOf(*now) != file.digest)
                    file.read = false;
            }
        }
        file.nameStart = start;
        file.nameLength = quint16(length);
        // Only ever set here, never cleared. readFor clears it once the cursor reaches the end.
        m_reading = m_reading || !file.read;
        files.push_back(file);
    }
    names.shrink_to_fit();
    m_names = std::move(names);
    m_files = std::move(files);
    m_cursor = 0;
    // Alarms of files gone, or waiting to be read again, go; reading brings them back.
    for (auto it = m_alarms.begin(); it != m_alarms.end();) {
        const File *file = find(std::string_view(it->first.constData(), size_t(it->first.size())));
        // An alarm stays only if its file is still listed and read. Files marked unread lose their
        // alarm until readFile finds it again.
        it = file && file->read ? std::next(it) : m_alarms.erase(it);
    }
    recount();
}

bool KeptIndex::readFile(int folderFd, File &file)
{
    // As the report reads a row: the identity from the open file, no more read than its size.
    const QByteArray name(nameOf(file).data(), qsizetype(file.nameLength));
    std::optional<FileIdentity> identity;
    ListFields fields;
    // O_NONBLOCK keeps the open from waiting on a special file, such as a FIFO, that has taken a
    // message's name.
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        identity = fileIdentityOf(fd, name);
        if (identity && identity->regular)
            fields = readListFields(fd, identity->size);
        ::close(fd);
    } else {
        identity = fileIdentityAt(folderFd, name); // counted still, with no alarm
    }
    // Marked gone, so recount no longer counts it and readFor skips it. Only a later relist can
    // bring it back, as a fresh unread File.
    if (!identity || !identity->regular) {
        file.gone = true;
        m_alarms.erase(name);
        return false;
    }
    file.read = true;
    file.digest = digestOf(*identity);
    file.arrival = arrivalNs(*identity);
    // A file with no alarm still counts as read, with its digest and arrival kept, so it is not
    // read again until it changes.
    if (fields.alarmMode == 0) {
        m_alarms.erase(name);
        return false;
    }
    // operator[] creates the entry or overwrites the one from an earlier read of this file.
    Alarm &alarm = m_alarms[name];
    alarm.identity = *identity;
    alarm.identity.name = name;
    alarm.mode = fields.alarmMode;
    alarm.interval = fields.alarmInterval;
    alarm.alarmText = alarmColumnText(fields.alarmTime);
    alarm.sender = fields.sender;
    alarm.subject = fields.subject;
    alarm.recipients = fields.recipients;
    alarm.sent = sentDateTime(fields.date).toUTC();
    return true;
}

std::vector<QByteArray> KeptIndex::readFor(int budgetMs)
{
    std::vector<QByteArray> withAlarm;
    if (!m_reading)
        return withAlarm;
    QElapsedTimer clock;
    clock.start();
    const OpenFolder folder(m_folder);
    // A negative budget means no time limit. The budget is checked before each file, so one slow
    // file can run past it.
    while (m_cursor < m_files.size() && (budgetMs < 0 || clock.elapsed() < budgetMs)) {
        // The cursor moves past files already read and gone files as well, so a relist that resets
        // it to 0 costs only a quick pass over those.
        File &file = m_files[m_cursor++];
        if (!file.read && !file.gone && readFile(folder.fd(), file))
            withAlarm.emplace_back(nameOf(file).data(), qsizetype(file.nameLength));
    }
    recount();
    // Reading stays on while files remain past the cursor, and the next slice is scheduled.
    // Otherwise the slice timer stops and readingFinished is emitted.
    m_reading = m_cursor < m_files.size();
    if (m_reading) {
        m_slice.start();
    } else {
        m_slice.stop();
        emit readingFinished();
    }
    return withAlarm;
}

void KeptIndex::finishReading()
{
    // Reads every remaining file at once, then checks the alarms of those that hold one.
    runAlarmChecks(readFor(-1));
}

void KeptIndex::refresh(const QStringList &keys)
{
    std::vector<QByteArray> read;
    const OpenFolder folder(m_folder);
    for (const QString &key : keys) {
        // Keys are full paths. Those outside the folder are skipped, and the rest of the path
        // after the folder is the file name.
        if (!key.startsWith(m_folder))
            continue;
        const QByteArray name = QFile::encodeName(key.mid(m_folder.size()));
        File *file = find(std::string_view(name.constData(), size_t(name.size())));
        if (!file || !file->read)
            continue; // a scan reads it
        const std::optional<FileIdentity> now = fileIdentity(key);
        // Reread only when the identity is missing, is not a regular file, or has a different
        // digest. readFile then marks the file gone or reloads its alarm.
        if (now && now->regular && digestOf(*now) == file->digest)
            continue;
        if (readFile(folder.fd(), *file))
            read.push_back(name);
    }
    recount();
    runAlarmChecks(read);
}

std::vector<QByteArray> KeptIndex::allAlarms() const
{
    std::vector<QByteArray> names;
    names.reserve(m_alarms.size());
    for (const auto &[name, alarm] : m_alarms)
        names.push_back(name);
    return names;
}

void KeptIndex::runAlarmChecks(const std::vector<QByteArray> &names)
{
    // Nothing to do when no callback is set, or when no name was given.
    if (names.empty() || !m_alarmCheck)
        return;
    // In the order of a report as it opens, by subject from Z to A.
    std::vector<std::pair<QString, QByteArray>> order;
    for (const QByteArray &name : names) {
        const auto it = m_alarms.find(name);
        if (it != m_alarms.end() && it->second.mode != 0)
            order.emplace_back(decodeEncodedWords(it->second.subject), name);
    }
    // Sorted by decoded subject, case-insensitive and descending. The stable sort keeps the given
    // order among equal subjects.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) > 0;
    });
    // A check may wait for a notification to close; meanwhile the index may change or go.
    const QPointer<KeptIndex> self(this);
    // A local copy, so replacing m_alarmCheck from inside a check does not destroy the callable
    // that is running.
    const AlarmCheck check = m_alarmCheck;
    for (const auto &entry : order) {
        if (!self)
            return;
        const QByteArray &name = entry.second;
        // Looked up again because an earlier check may have updated, disarmed or erased this
        // entry.
        const auto it = m_alarms.find(name);
        if (it == m_alarms.end() || it->second.mode == 0)
            continue;
        const Alarm &alarm = it->second;
        const QString key = m_folder + QFile::decodeName(name);
        if (!fileExists(key))
            continue;
        // The Sent text is measured against the clock's today, and an invalid time shows kNoDate.
        const QString sent = alarm.sent.isValid() ? reportDateTimeText(alarm.sent, m_clock().date()) : kNoDate;
        // Captures the identity, so an answer that arrives after the file was replaced or reread
        // with another identity is ignored.
        auto update = [self, name, identity = alarm.identity, key](qint16 mode, const QString &text) {
            if (!self)
                return;
            const auto now = self->m_alarms.find(name);
            if (now == self->m_alarms.end() || !(now->second.identity == identity))
                return;
            now->second.mode = mode;
            now->second.alarmText = text;
            emit self->alarmUpdated(key, identity, mode, text);
        };
        check(AlarmRow{key, alarm.identity, alarm.mode, alarm.alarmText, alarm.interval, alarm.sender, alarm.subject,
                       alarm.recipients, sent, {}, std::move(update)});
    }
}

void KeptIndex::recount()
{
    // Unread files count too; only gone ones are left out. changed is emitted on every recount,
    // even when the count is the same.
    m_count = int(std::count_if(m_files.cbegin(), m_files.cend(), [](const File &f) { return !f.gone; }));
    emit changed();
}

KeptIndex::Newest KeptIndex::newest() const
{
    const File *newest = nullptr;
    for (const File &file : m_files) {
        if (!file.read || file.gone)
            continue;
        // Strict comparison: among equal arrivals the first in name order wins.
        if (!newest || newest->arrival < file.arrival)
            newest = &file;
    }
    if (!newest)
        return {};
    // The fields are read from disk on each call, because the index does not keep sender or
    // subject for files without an alarm.
    const ListFields fields = readListFields(m_folder + QFile::decodeName(QByteArray(nameOf(*newest).data(),
                                                                                       qsizetype(newest->nameLength))));
    return {decodeEncodedWords(fields.sender), decodeEncodedWords(fields.subject)};
}

qint16 KeptIndex::alarmMode(const QString &key) const
{
    const auto it = m_alarms.find(QFile::encodeName(key.mid(m_folder.size())));
    // The lookup runs for any key, but its result is used only when the key starts with the
    // folder. Otherwise the result is 0.
    return key.startsWith(m_folder) && it != m_alarms.end() ? it->second.mode : qint16(0);
}

QString KeptIndex::alarmText(const QString &key) const
{
    const auto it = m_alarms.find(QFile::encodeName(key.mid(m_folder.size())));
    return key.startsWith(m_folder) && it != m_alarms.end() ? it->second.alarmText : QString();
}

size_t KeptIndex::heldBytes() const
{
    // Capacities, not sizes: this counts what is allocated, including reserve left unused.
    return m_names.capacity() + m_files.capacity() * sizeof(File);
}

} // namespace mailwick
