#include "ReportScan.h"

#include "ReportFields.h"
#include "ReportModel.h"
#include "records/OpenFolder.h"
#include "records/FileTests.h"
#include "records/FolderListing.h"
#include "records/MessageFields.h"
#include "platform/FolderChanges.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <optional>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>

namespace mailwick {

namespace {

// The moment of a file time, kept in UTC: no time-zone lookup per file.
QDateTime fileMoment(const FileTime &stamp)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.seconds) * 1000 + qint64(stamp.nanoseconds / 1000000),
                                          Qt::UTC);
}

std::unique_ptr<ReportRow> readRow(const OpenFolder &folder, const QByteArray &name)
{
    // The file may have gone since the listing. Its identity is taken from the open file
    // before its fields, and no more of it is read than the size it gave: a file replaced or
    // grown after that is read again at the next scan.
    std::optional<FileIdentity> identity;
    ListFields fields;
    const int fd = ::openat(folder.fd(), name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        identity = fileIdentityOf(fd, name);
        if (identity && identity->regular)
            fields = readListFields(fd, identity->size);
        ::close(fd);
    } else {
        // A file that cannot be opened is still listed, with empty fields.
        identity = fileIdentityAt(folder.fd(), name);
    }
    if (!identity || !identity->regular)
        return nullptr;
    auto row = std::make_unique<ReportRow>();
    row->fileName = name;
    row->identity = *identity;
    row->identity.name = row->fileName; // one text for both
    row->arrival = fileMoment(identity->arrival());
    row->setFields(fields.subject, fields.sender, fields.recipients, fields.date);
    row->sent = sentDateTime(fields.date).toUTC();
    row->alarmText = alarmColumnText(fields.alarmTime);
    row->alarmMode = fields.alarmMode;
    row->alarmInterval = fields.alarmInterval;
    return row;
}

AlarmCheck &defaultAlarmCheck()
{
    static AlarmCheck check;
    return check;
}

} // namespace

void setDefaultAlarmCheck(AlarmCheck check)
{
    defaultAlarmCheck() = std::move(check);
}

bool ReportScan::Listing::operator==(const Listing &other) const
{
    if (files.size() != other.files.size() || names != other.names)
        return false;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].inode != other.files[i].inode || files[i].length != other.files[i].length)
            return false;
    }
    return true;
}

// The watch saw no message file change since the last listing, every file of which is read and
// listed, and no row came or went in between. Only changes to message files count; the hidden
// files a rewrite writes beside do not.
bool ReportScan::watchSeesNoChange(const std::optional<QSet<QByteArray>> &changed) const
{
    if (!changed || !m_pending.empty() || !m_unlisted.empty() || m_last.membership != m_model->membership()
        || size_t(m_model->rowCount()) != m_last.files.size())
        return false;
    const QByteArray dotExtension = '.' + QFile::encodeName(m_extension);
    return std::none_of(changed->cbegin(), changed->cend(), [&](const QByteArray &name) {
        return endsWithExtension(name.constData(), size_t(name.size()), dotExtension);
    });
}

void ReportScan::checkListedAlarms()
{
    if (!m_alarmCheck)
        return;
    std::vector<QByteArray> listed;
    m_model->forEachRow([&](const ReportRow &row) {
        if (row.alarmMode != 0)
            listed.push_back(row.fileName);
    });
    runAlarmChecks(std::move(listed));
}

ReportScan::ReportScan(ReportModel *model, QString extension, QObject *parent)
    : QObject(parent), m_model(model), m_extension(std::move(extension)),
      m_alarmCheck(defaultAlarmCheck())
{
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, [this] { runAlarmChecks(readFor(kSliceMs)); });
    m_follow.setSingleShot(true);
    m_follow.setInterval(kFollowMs);
    connect(&m_follow, &QTimer::timeout, this, &ReportScan::scan);
}

void ReportScan::followChanges()
{
    m_following = true;
    if (m_changes)
        m_changes->setChangeHandler([this] {
            // The first change starts the wait; those that follow it join its scan.
            if (!m_follow.isActive())
                m_follow.start();
        });
}

void ReportScan::scan()
{
    // Watching from before the first listing, so every change after it is seen.
    if (!m_changes) {
        m_changes = std::make_unique<FolderChanges>(m_model->folder());
        if (m_following)
            followChanges();
    }
    m_follow.stop();
    // Asked on every scan, so what the watch gathered belongs to this one.
    const std::optional<QSet<QByteArray>> changed = m_changes->take();
    // A watch that sees every change of the folder (a local one) vouches for it: with no change
    // seen, listing its many thousand files again each minute would find what the last listing
    // found.
    if (m_changes->seesEveryChange() && watchSeesNoChange(changed)) {
        checkListedAlarms();
        return;
    }
    // One descriptor for the listing and for every question about a listed file: a folder
    // that cannot be opened (or listed) is not there, and no row is dropped for that alone.
    const OpenFolder folder(m_model->folder());
    Listing now;
    const bool folderThere = listFolder(folder.fd(), now);
    ++m_listings;
    // Elsewhere the listing has the last word: the same files under the same names and inodes,
    // and no change seen by the watch, leave every row as it is.
    if (now == m_last && watchSeesNoChange(changed)) {
        checkListedAlarms();
        return;
    }
    m_last = std::move(now);
    m_last.membership = ~quint64(0);
    const quint32 scanNumber = ++m_scanNumber;
    Compared found = compareWithRows(folder.fd(), scanNumber);
    applyListing(std::move(found), folderThere, scanNumber);
}

bool ReportScan::listFolder(int folderFd, Listing &now) const
{
    now.files.reserve(m_last.files.size());
    now.names.reserve(m_last.names.size());
    const QByteArray dotExtension = '.' + QFile::encodeName(m_extension);
    return listFolderFiles(folderFd, dotExtension, [&](std::string_view name, quint64 inode) {
        now.files.push_back({inode, quint32(now.names.size()), quint32(name.size())});
        now.names.append(name);
    });
}

ReportScan::Compared ReportScan::compareWithRows(int folderFd, quint32 scanNumber)
{
    Compared found;
    // Only the listed rows' files are asked about here; a new file is asked once, when it is
    // opened to be read.
    // Names still waiting from an earlier scan, not to be added twice; only a scan that comes
    // while the list still fills has any, so no set is kept for the many names of a first fill.
    std::unordered_set<std::string_view> waiting;
    for (const QByteArray &name : m_pending)
        waiting.emplace(name.constData(), size_t(name.size()));
    for (const auto &row : m_unlisted)
        waiting.emplace(row->fileName.constData(), size_t(row->fileName.size()));
    for (const Listing::File &entry : m_last.files) {
        const std::string_view name(m_last.names.data() + entry.start, entry.length);
        if (ReportRow *row = m_model->findName(name)) {
            const std::optional<FileIdentity> file =
                fileIdentityAt(folderFd, QByteArray(name.data(), qsizetype(name.size())));
            if (!file || !file->regular)
                continue; // gone since the listing
            row->seenInScan = scanNumber;
            if (!(row->identity == *file))
                found.rewritten.push_back(row->fileName);
            else if (m_alarmCheck)
                found.listed.push_back(row->fileName);
            continue;
        }
        if (!waiting.contains(name))
            found.added.emplace_back(name.data(), qsizetype(name.size()));
    }
    return found;
}

void ReportScan::applyListing(Compared found, bool folderThere, quint32 scanNumber)
{
    if (!folderThere) {
        // No folder: drop the rows whose file is gone and leave the list as it is.
        m_model->removeWhere([this](const ReportRow &row) { return !fileExists(m_model->key(row)); });
        return;
    }
    m_model->removeWhere([scanNumber](const ReportRow &row) { return row.seenInScan != scanNumber; });
    std::vector<QByteArray> listed = std::move(found.listed);
    for (QByteArray &name : readAgain(found.rewritten))
        listed.push_back(std::move(name));

    // New files are read in name order.
    std::sort(found.added.begin(), found.added.end());
    for (QByteArray &name : found.added)
        m_pending.push_back(std::move(name));

    // A row is checked from the scan that lists it on, so an alarm due in that minute fires.
    for (QByteArray &name : readFor(kSliceMs))
        listed.push_back(std::move(name));
    if (!m_pending.empty() || !m_unlisted.empty() || size_t(m_model->rowCount()) != m_last.files.size())
        m_last.membership = ~quint64(0);
    else
        m_last.membership = m_model->membership();
    runAlarmChecks(std::move(listed));
}

std::function<void(qint16, const QString &)> ReportScan::rowUpdate(const QPointer<ReportModel> &model,
                                                                  const QString &key, const FileIdentity &identity)
{
    return [model, key, identity](qint16 mode, const QString &alarmText) {
        // The list may have gone with its window, or the row with its file; a row read again
        // meanwhile (an alarm set while the notification was open) keeps what its file says.
        if (!model)
            return;
        const ReportRow *now = model->findKey(key);
        if (!now || !(now->identity == identity))
            return;
        model->setAlarmMode(key, mode);
        model->setAlarmText(key, alarmText);
    };
}

void ReportScan::runAlarmChecks(std::vector<QByteArray> names)
{
    if (names.empty() || !m_alarmCheck)
        return;
    std::vector<std::pair<int, QByteArray>> inRowOrder;
    inRowOrder.reserve(names.size());
    for (QByteArray &name : names) {
        // A row without an alarm has nothing to fire.
        if (const ReportRow *row = m_model->findName(name); row && row->alarmMode != 0)
            inRowOrder.emplace_back(row->position, std::move(name));
    }
    std::sort(inRowOrder.begin(), inRowOrder.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });

    // A check may wait for a notification to close; meanwhile anything may happen to the
    // list, the window or this scan.
    const QPointer<ReportScan> self(this);
    const QPointer<ReportModel> model(m_model);
    const AlarmCheck check = m_alarmCheck;
    for (const auto &[position, name] : inRowOrder) {
        if (!self || !model)
            return;
        const ReportRow *row = model->findName(name);
        if (!row)
            continue;
        const QString key = model->key(*row);
        if (!fileExists(key))
            continue;
        check(AlarmRow{key, row->identity, row->alarmMode, row->alarmText, row->alarmInterval, row->fieldAsRead(ReportRow::Sender),
                       row->fieldAsRead(ReportRow::Subject), row->fieldAsRead(ReportRow::Recipients),
                       model->shownText(*row, ReportModel::SentColumn), model, rowUpdate(model, key, row->identity)});
    }
}

std::vector<QByteArray> ReportScan::readAgain(const std::vector<QByteArray> &names)
{
    std::vector<std::unique_ptr<ReportRow>> rows;
    std::vector<QByteArray> gone;
    const OpenFolder folder(m_model->folder());
    for (const QByteArray &name : names) {
        if (auto row = readRow(folder, name))
            rows.push_back(std::move(row));
        else
            gone.push_back(name);
    }
    m_model->removeWhere([&gone](const ReportRow &row) {
        return std::find(gone.begin(), gone.end(), row.fileName) != gone.end();
    });
    std::vector<QByteArray> listed;
    for (const auto &row : rows)
        listed.push_back(row->fileName);
    m_model->replaceRows(std::move(rows));
    return listed;
}

void ReportScan::refresh(const QStringList &keys)
{
    std::vector<QByteArray> names;
    for (const QString &key : keys) {
        const ReportRow *row = m_model->findKey(key);
        if (!row)
            continue;
        const std::optional<FileIdentity> now = fileIdentity(key);
        if (!now || !(row->identity == *now))
            names.push_back(row->fileName);
    }
    runAlarmChecks(readAgain(names));
}

ReportScan::~ReportScan() = default;

std::vector<QByteArray> ReportScan::listRead()
{
    std::vector<QByteArray> listed;
    listed.reserve(m_unlisted.size());
    for (const auto &row : m_unlisted)
        listed.push_back(row->fileName);
    m_model->addRows(std::move(m_unlisted));
    m_unlisted.clear();
    // The last listing's files all listed now: those rows are the ones it saw.
    if (m_pending.empty() && size_t(m_model->rowCount()) == m_last.files.size())
        m_last.membership = m_model->membership();
    return listed;
}

std::vector<QByteArray> ReportScan::readFor(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    std::optional<OpenFolder> folder;
    if (!m_pending.empty())
        folder.emplace(m_model->folder());
    while (!m_pending.empty() && (budgetMs < 0 || clock.elapsed() < budgetMs)) {
        const QByteArray name = std::move(m_pending.front());
        m_pending.pop_front();
        if (m_model->findName(name))
            continue;
        if (auto row = readRow(*folder, name))
            m_unlisted.push_back(std::move(row));
    }
    // The first rows show at once.
    const size_t batch = m_model->rowCount() == 0 ? 1 : std::max<size_t>(1000, size_t(m_model->rowCount()) / 2);
    std::vector<QByteArray> listed;
    if (m_pending.empty() || m_unlisted.size() >= batch)
        listed = listRead();
    if (!m_pending.empty()) {
        m_slice.start();
    } else {
        m_slice.stop();
        emit readingFinished();
    }
    return listed;
}

void ReportScan::finishReading()
{
    runAlarmChecks(readFor(-1));
}

} // namespace mailwick
