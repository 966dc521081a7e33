#pragma once

// The kept messages as the resident service holds them while the report is closed: for each
// file only its name and what tells it from a file put in its place, and for the few with an
// alarm what the alarm check needs. A message's fields are read once to find its alarm and
// then let go, so the service does not carry the report's columns for every message. Like the
// report's scan it follows the folder (a change the folder watch sees brings a scan within a
// fraction of a second), reads new files in slices from the event loop, and runs the alarm
// check on every file with an alarm, from the scan that first reads it on.

#include "ReportScan.h"
#include "records/Clock.h"
#include "records/FileIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mailwick {

class FolderChanges;

class KeptIndex : public QObject {
    Q_OBJECT
public:
    // The folder ends in "/"; the clock says which day is today in the Sent text of a reminder.
    KeptIndex(QString folder, QString extension, Clock clock = systemClock(), QObject *parent = nullptr);
    ~KeptIndex() override;

    // One scan: listed again only when the watch saw a change (or cannot see every change).
    void scan();
    // Reads the new files still waiting, all of them.
    void finishReading();
    // Reads these files again at once when they changed (an alarm written in this process).
    void refresh(const QStringList &keys);
    bool reading() const { return m_reading; }

    // The kept messages counted.
    int count() const { return m_count; }
    // The newest message by arrival: its sender and subject as shown, read from its file when
    // asked.
    struct Newest {
        QString sender;
        QString subject;
    };
    Newest newest() const;
    // Files that hold an alarm, and whether a file is held with one (its tag, 0 when not).
    int alarmCount() const { return int(m_alarms.size()); }
    qint16 alarmMode(const QString &key) const;
    QString alarmText(const QString &key) const;
    // What the index holds for its files, beside the alarms: for tests and benchmarks.
    size_t heldBytes() const;

    void setAlarmCheck(AlarmCheck check) { m_alarmCheck = std::move(check); }

    static constexpr int kSliceMs = ReportScan::kSliceMs;
    static constexpr int kFollowMs = ReportScan::kFollowMs;

signals:
    // The count or the newest message may have changed.
    void changed();
    // A reminder fired and its alarm moved on or was disarmed, for the file of that identity.
    void alarmUpdated(const QString &key, const mailwick::FileIdentity &identity, qint16 mode,
                      const QString &alarmText);
    void readingFinished();

private:
    // One file, 24 bytes, with its name's place in the names text.
    struct File {
        quint64 digest = 0;  // of the file's identity; 0 until it is read
        qint64 arrival = 0;  // nanoseconds since 1970
        quint32 nameStart = 0;
        quint16 nameLength = 0; // a file name has at most 255 bytes
        bool read = false;
        bool gone = false;
    };
    struct Alarm {
        FileIdentity identity;
        qint16 mode = 0;
        qint16 interval = 0;
        QString alarmText;
        QString sender;
        QString subject;
        QString recipients;
        QDateTime sent; // in UTC; invalid: "No Date"
    };
    std::string_view nameOf(const File &file) const;
    File *find(std::string_view name);
    // The folder listed again: its files in name order, keeping what is known of those the
    // watch saw no change to (changed: the names it saw; nothing: ask about every file), new
    // and changed ones left to be read.
    void relist(int folderFd, const std::optional<QSet<QByteArray>> &changed);
    // Reads the files not read yet, in name order, for about budgetMs (all when negative); the
    // names of those read that hold an alarm.
    std::vector<QByteArray> readFor(int budgetMs);
    // True when the file holds an alarm.
    bool readFile(int folderFd, File &file);
    void runAlarmChecks(const std::vector<QByteArray> &names);
    std::vector<QByteArray> allAlarms() const;
    void recount();

    QString m_folder;
    QByteArray m_dotExtension;
    Clock m_clock;
    std::string m_names;
    std::vector<File> m_files; // in name order
    int m_count = 0;
    std::map<QByteArray, Alarm> m_alarms; // by file name
    // Where reading goes on: the files before it are read. No list of names waits to be read,
    // so a first fill leaves no trail of freed names among the alarms it keeps.
    size_t m_cursor = 0;
    bool m_reading = false;
    QTimer m_slice;
    QTimer m_follow;
    std::unique_ptr<FolderChanges> m_changes;
    AlarmCheck m_alarmCheck;
};

} // namespace mailwick
