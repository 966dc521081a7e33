#pragma once

// The report list: one row per kept message file, in display order. Rows live in a vector
// kept in the order of the current sort, with a hash from file name to row, so finding,
// adding and pruning cost in proportion to the files, not files times rows.

#include "records/Clock.h"
#include "records/FileIdentity.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QCollator>
#include <QHash>
#include <QDateTime>
#include <QIcon>
#include <QString>

#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mailwick {

struct ReportRow {
    // Members in order of size, so a row kept for each of many messages carries no padding.
    QByteArray fileName; // in the messages folder; the row key is folder + name
    FileIdentity identity; // the file the row was read from
    enum Field { Subject, Sender, Recipients, Date, FieldCount };
    // The fields as shown (encoded words decoded), one after another in one text: a row is
    // kept for every message, and one text costs less than four. When every field is ASCII,
    // as most are, the text is kept one byte a character (half of UTF-16), else as UTF-16.
    // Beside them the subject, sender and recipients as read, only where decoding changed
    // one, since requests and the file keep the raw text.
    QByteArray shown;
    QString raw;
    QString alarmText;   // Alarm column: a time, or "--"
    std::array<quint32, FieldCount> shownEnds{};
    std::array<quint32, 3> rawEnds{};
    QDateTime arrival;   // in UTC; invalid: the arrival time could not be read
    QDateTime sent;      // in UTC; invalid: "No Date"
    int position = 0;    // index in display order
    quint32 seenInScan = 0;
    qint16 alarmMode = 0; // the row tag
    qint16 alarmInterval = 0;
    bool shownLatin1 = true;
    quint8 asciiFields = 0; // bit f: field f as shown is plain ASCII (sorting skips collation)

    // Sets the fields from the text as read.
    void setFields(const QString &subject, const QString &sender, const QString &recipients,
                   const QString &date);
    QString field(Field f) const;
    // The field as kept: Latin-1 when shownLatin1, else UTF-16.
    QLatin1StringView latin1Field(Field f) const;
    QStringView utf16Field(Field f) const;
    QString fieldAsRead(Field f) const; // Subject, Sender or Recipients
    QString subject() const { return field(Subject); }
    QString sender() const { return field(Sender); }
    QString recipients() const { return field(Recipients); }
};

class ReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, SubjectColumn, SenderColumn, SentColumn, RecipientsColumn, AlarmColumn, ColumnCount };

    // The clock says which day is today: its times show without a date.
    explicit ReportModel(QString folder, QObject *parent = nullptr, Clock clock = systemClock());
    ~ReportModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QString &folder() const { return m_folder; }
    QString key(const ReportRow &row) const;
    QString key(int position) const;
    const ReportRow &rowAt(int position) const { return *m_rows[size_t(position)]; }
    ReportRow *findName(std::string_view fileName) const;
    ReportRow *findName(const char *fileName) const { return findName(std::string_view(fileName)); }
    ReportRow *findName(const QByteArray &fileName) const
    {
        return findName(std::string_view(fileName.constData(), size_t(fileName.size())));
    }
    // The row of a key (the full path), or null when it is not listed.
    ReportRow *findKey(const QString &key) const;
    // Column text as shown: header fields decoded, times formatted.
    QString shownText(const ReportRow &row, int column) const;

    // New rows take their places by the current sort.
    void addRows(std::vector<std::unique_ptr<ReportRow>> rows);
    // Rows read again take the places of the listed rows of the same names, then move to
    // where the current sort puts them; a selection stays with its row. Rows whose name is
    // not listed are dropped.
    void replaceRows(std::vector<std::unique_ptr<ReportRow>> rows);
    void removePositions(std::vector<int> positions);
    void removeKeys(const QStringList &keys);
    template<typename Predicate>
    void removeWhere(Predicate unwanted)
    {
        std::vector<int> positions;
        for (const auto &row : m_rows) {
            if (unwanted(*row))
                positions.push_back(row->position);
        }
        removePositions(std::move(positions));
    }
    template<typename Visit>
    void forEachRow(Visit visit) const
    {
        for (const auto &row : m_rows)
            visit(*row);
    }

    // Sorts by the column and keeps that order for rows added later. Time columns sort by
    // date and time; a cell without a time sorts after every time ascending.
    void sortBy(int column, bool ascending);
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }

    // The alarm state of a listed row, changed later by its key; false when the row is gone.
    bool setAlarmMode(const QString &key, qint16 mode);
    bool setAlarmText(const QString &key, const QString &text);

    void setRowIcon(const QIcon &icon) { m_icon = icon; }

    // Grows whenever a row comes or goes: a scan that finds it as it was knows the rows are
    // the ones it saw.
    quint64 membership() const { return m_membership; }

private:
    bool lessThan(const ReportRow &a, const ReportRow &b) const;
    void renumber(int from = 0);
    void reorder(const std::vector<std::unique_ptr<ReportRow>>::iterator sortedFrom);

    QString m_folder; // ends in "/"
    Clock m_clock;
    std::vector<std::unique_ptr<ReportRow>> m_rows;
    // Keys view the rows' own file names.
    std::unordered_map<std::string_view, ReportRow *> m_byName;
    int m_sortColumn = SubjectColumn;
    bool m_ascending = false;
    QIcon m_icon;
    QCollator m_collator; // the language of the sort that is in force
    quint64 m_membership = 0;
};

} // namespace mailwick
