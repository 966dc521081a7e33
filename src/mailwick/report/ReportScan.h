#pragma once

// Keeps the report list in step with the messages folder: drops rows whose file is gone,
// reads each new file when it is first listed and reads a listed file again when it is no
// longer the file its row showed (a new message under a freed name, a header rewrite), and
// runs the alarm check on every row with an alarm it lists, from the scan that first lists it
// on. New files are read in slices from the event loop, so a folder of many thousands of
// messages fills the list while the window goes on answering. A scan for which the folder
// watch saw no change since the last listing neither lists a local folder again nor asks
// about any file: it only checks the alarms. A folder that other machines write to is listed
// each time, and left as it is when it lists as the last listing did.

#include "records/FileIdentity.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mailwick {

class FolderChanges;
class ReportModel;
struct ReportRow;

// What the alarm check sees of one listed row. The list may change while a fired
// notification waits (rows re-sorted, removed, the window closed): change the row later
// through `update`, which leaves a row that has gone, or was read again meanwhile, as it is.
struct AlarmRow {
    QString key;        // the message file path
    FileIdentity identity; // the file the row was read from
    qint16 mode = 0;    // the row tag
    QString alarmText;  // the Alarm column
    qint16 interval = 0; // minutes
    QString sender;     // as read from the file
    QString subject;
    QString recipients;
    QString sentText;   // the Sent column as shown
    QPointer<ReportModel> list; // null where the row is not a report's
    std::function<void(qint16 mode, const QString &alarmText)> update;
};
using AlarmCheck = std::function<void(const AlarmRow &row)>;

// The check that every report list made from now on starts with (the program sets it once).
void setDefaultAlarmCheck(AlarmCheck check);

class ReportScan : public QObject {
    Q_OBJECT
public:
    ReportScan(ReportModel *model, QString extension, QObject *parent = nullptr);
    ~ReportScan() override;

    // One scan. New files are read for a short while at once, the rest from the event loop.
    void scan();
    // Reads the new files still waiting, all of them.
    void finishReading();
    // Brings the rows of these keys in step with their files at once: read again (and
    // checked) when the file is no longer the one the row showed, removed when it has gone.
    void refresh(const QStringList &keys);
    bool reading() const { return !m_pending.empty() || !m_unlisted.empty(); }
    // How many times the folder has been listed (for tests).
    int listings() const { return m_listings; }
    // From now on a change the folder watch sees brings a scan of its own within a fraction of
    // a second, besides the scans the caller runs: the list follows the folder as it changes.
    void followChanges();

    // Called for every listed row that holds an alarm (a tag other than 0) and whose file is
    // still there, in row order; unset: nothing.
    void setAlarmCheck(AlarmCheck check) { m_alarmCheck = std::move(check); }

    // How long one slice of reading runs before the event loop gets its turn.
    static constexpr int kSliceMs = 40;
    // How long after a change its scan comes: a message file is written and closed in that
    // time, and a burst of changes is one scan.
    static constexpr int kFollowMs = 150;

signals:
    void readingFinished();

private:
    // The message files as one scan found them, in the directory's own order: what the next
    // scan compares its listing with, file by file, before it asks about any file.
    struct Listing {
        struct File {
            quint64 inode;
            quint32 start;
            quint32 length;
        };
        std::vector<File> files;
        std::string names;
        quint64 membership = ~quint64(0); // the list's rows as they stood after that scan
        bool operator==(const Listing &other) const;
    };
    bool watchSeesNoChange(const std::optional<QSet<QByteArray>> &changed) const;
    // The folder's files now; false when it cannot be listed.
    bool listFolder(int folderFd, Listing &now) const;
    struct Compared {
        std::vector<QByteArray> listed;    // rows already in the list whose file is still there
        std::vector<QByteArray> rewritten; // listed, but no longer the file the row showed
        std::vector<QByteArray> added;
    };
    // The last listing beside the rows: each row it still names is marked as seen.
    Compared compareWithRows(int folderFd, quint32 scanNumber);
    // The list after a listing: rows gone dropped, files read again, new ones queued.
    void applyListing(Compared found, bool folderThere, quint32 scanNumber);
    static std::function<void(qint16, const QString &)> rowUpdate(const QPointer<ReportModel> &model,
                                                                 const QString &key, const FileIdentity &identity);
    void checkListedAlarms();
    // Each returns the names it listed, for the alarm check.
    std::vector<QByteArray> readFor(int budgetMs);
    std::vector<QByteArray> readAgain(const std::vector<QByteArray> &names);
    std::vector<QByteArray> listRead();
    void runAlarmChecks(std::vector<QByteArray> names);

    ReportModel *m_model;
    QString m_extension;
    quint32 m_scanNumber = 0;
    std::deque<QByteArray> m_pending; // new files in name order, not read yet
    // Rows read and not listed yet: adding rows re-sorts the whole list, so they are listed in
    // batches that grow with the list, and a large folder costs a few re-sorts, not thousands.
    std::vector<std::unique_ptr<ReportRow>> m_unlisted;
    QTimer m_slice;
    QTimer m_follow; // a change seen: the scan that follows it
    bool m_following = false;
    AlarmCheck m_alarmCheck;
    // What changed in the folder since the last scan; set up before the first listing.
    std::unique_ptr<FolderChanges> m_changes;
    Listing m_last;
    int m_listings = 0;
};

} // namespace mailwick
