#include "ReportModel.h"

#include "ReportFields.h"
#include "records/EncodedWords.h"

#include <QFile>
#include <QFont>

#include <algorithm>
#include <climits>

namespace mailwick {

namespace {

const char *const kCaptions[ReportModel::ColumnCount] = {
    "> LOCAL TIME", "Topic", "Sender", "Sent", "Recipient(s)", "Alarm",
};

// The time of day to the second; a cell without a time after every time.
int timeKey(const QTime &time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : INT_MAX;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// ASCII letters A to Z folded to a to z, as Qt's case-insensitive compare folds them.
int compareAsciiIgnoringCase(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = x[i];
        char16_t d = y[i];
        if (c == d)
            continue;
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (d >= u'A' && d <= u'Z')
            d = char16_t(d + 32);
        if (c != d)
            return c < d ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Letter case aside; accented letters by the user's language (Ü with U, not after Z).
// Plain ASCII, the common case, skips the slower collation.
int compareText(QStringView a, bool aAscii, QStringView b, bool bAscii, const QCollator &collator)
{
    if (aAscii && bAscii)
        return compareAsciiIgnoringCase(a, b);
    return collator.compare(a, b);
}

} // namespace

ReportModel::ReportModel(QString folder, QObject *parent)
    : QAbstractTableModel(parent), m_folder(std::move(folder))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

ReportModel::~ReportModel() = default;

int ReportModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ReportModel::key(const ReportRow &row) const
{
    return m_folder + QFile::decodeName(row.fileName);
}

QString ReportModel::key(int position) const
{
    return key(rowAt(position));
}

namespace {
std::string_view nameView(const ReportRow &row)
{
    return {row.fileName.constData(), size_t(row.fileName.size())};
}
} // namespace

void ReportRow::setFields(const QString &subject, const QString &sender, const QString &recipients,
                          const QString &date)
{
    const QString asRead[] = {subject, sender, recipients, date};
    shown.clear();
    raw.clear();
    bool decodedSome = false;
    for (int f = 0; f < FieldCount; ++f) {
        const QString decoded = decodeEncodedWords(asRead[f]);
        decodedSome = decodedSome || (f < Date && decoded != asRead[f]);
        shown += decoded;
        shownEnds[size_t(f)] = quint32(shown.size());
        if (isAscii(decoded))
            asciiFields |= quint8(1u << f);
        else
            asciiFields &= quint8(~(1u << f));
    }
    if (decodedSome) {
        for (int f = 0; f < Date; ++f) {
            raw += asRead[f];
            rawEnds[size_t(f)] = quint32(raw.size());
        }
    }
    shown.squeeze();
    raw.squeeze();
}

QStringView ReportRow::field(Field f) const
{
    const quint32 begin = f == 0 ? 0 : shownEnds[size_t(f) - 1];
    return QStringView(shown).sliced(begin, shownEnds[size_t(f)] - begin);
}

QString ReportRow::fieldAsRead(Field f) const
{
    if (raw.isEmpty() || f >= Date)
        return field(f).toString();
    const quint32 begin = f == 0 ? 0 : rawEnds[size_t(f) - 1];
    return QStringView(raw).sliced(begin, rawEnds[size_t(f)] - begin).toString();
}

ReportRow *ReportModel::findName(std::string_view fileName) const
{
    const auto it = m_byName.find(fileName);
    return it == m_byName.end() ? nullptr : it->second;
}

ReportRow *ReportModel::findKey(const QString &key) const
{
    if (!key.startsWith(m_folder))
        return nullptr;
    return findName(QFile::encodeName(key.mid(m_folder.size())));
}

QString ReportModel::shownText(const ReportRow &row, int column) const
{
    switch (column) {
    case TimeColumn: return row.arrival.isValid() ? reportTimeText(row.arrival) : QString();
    case TopicColumn: return row.subject();
    case SenderColumn: return row.sender();
    case SentColumn: return row.sent.isValid() ? reportTimeText(row.sent) : kNoDate;
    case RecipientsColumn: return row.recipients();
    case AlarmColumn: return row.alarmText;
    default: return {};
    }
}

QVariant ReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const ReportRow &row = *m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return shownText(row, index.column());
    case Qt::ToolTipRole:
        return QStringLiteral("Date Sent: ") + row.field(ReportRow::Date).toString();
    case Qt::FontRole: {
        static const QFont bold = [] {
            QFont font;
            font.setBold(true);
            return font;
        }();
        return bold;
    }
    case Qt::DecorationRole:
        if (index.column() == TimeColumn)
            return m_icon;
        return {};
    case Qt::UserRole: // the row key
        return key(row);
    default:
        return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < ColumnCount)
        return QString::fromLatin1(kCaptions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ReportModel::lessThan(const ReportRow &a, const ReportRow &b) const
{
    if (m_sortColumn == TimeColumn)
        return timeKey(a.arrival) < timeKey(b.arrival);
    if (m_sortColumn == SentColumn)
        return timeKey(a.sent) < timeKey(b.sent);
    const auto field = [this]() -> int {
        switch (m_sortColumn) {
        case TopicColumn: return ReportRow::Subject;
        case SenderColumn: return ReportRow::Sender;
        case RecipientsColumn: return ReportRow::Recipients;
        default: return -1;
        }
    }();
    if (field < 0)
        return compareText(a.alarmText, isAscii(a.alarmText), b.alarmText, isAscii(b.alarmText), m_collator) < 0;
    const auto f = ReportRow::Field(field);
    return compareText(a.field(f), (a.asciiFields >> field) & 1, b.field(f), (b.asciiFields >> field) & 1,
                       m_collator)
        < 0;
}

void ReportModel::renumber(int from)
{
    for (size_t i = size_t(from); i < m_rows.size(); ++i)
        m_rows[i]->position = int(i);
}

void ReportModel::reorder(const std::vector<std::unique_ptr<ReportRow>>::iterator sortedFrom)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const ReportRow *> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        rowsBefore.push_back(m_rows[size_t(index.row())].get());

    const auto order = [this](const std::unique_ptr<ReportRow> &a, const std::unique_ptr<ReportRow> &b) {
        return m_ascending ? lessThan(*a, *b) : lessThan(*b, *a);
    };
    // The rows from sortedFrom on are sorted, then merged into the sorted rows before them.
    // Equal keys keep the order they had.
    std::stable_sort(sortedFrom, m_rows.end(), order);
    std::inplace_merge(m_rows.begin(), sortedFrom, m_rows.end(), order);
    renumber();

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowsBefore[size_t(i)]->position, before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ReportModel::addRows(std::vector<std::unique_ptr<ReportRow>> rows)
{
    std::erase_if(rows, [this](const std::unique_ptr<ReportRow> &row) {
        return !row || findName(row->fileName);
    });
    if (rows.empty())
        return;
    ++m_membership;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    for (auto &row : rows) {
        m_byName.emplace(nameView(*row), row.get());
        m_rows.push_back(std::move(row));
    }
    renumber(first);
    endInsertRows();
    reorder(m_rows.begin() + first);
}

void ReportModel::replaceRows(std::vector<std::unique_ptr<ReportRow>> rows)
{
    bool replaced = false;
    for (auto &row : rows) {
        const auto it = row ? m_byName.find(nameView(*row)) : m_byName.end();
        if (it == m_byName.end())
            continue;
        const int position = it->second->position;
        m_byName.erase(it);
        row->position = position;
        row->seenInScan = m_rows[size_t(position)]->seenInScan;
        m_byName.emplace(nameView(*row), row.get());
        m_rows[size_t(position)] = std::move(row);
        emit dataChanged(index(position, 0), index(position, ColumnCount - 1));
        replaced = true;
    }
    if (replaced)
        reorder(m_rows.begin());
}

void ReportModel::removePositions(std::vector<int> positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Contiguous runs from the last to the first, each one signal.
    size_t end = positions.size();
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && positions[begin - 1] == positions[begin] - 1)
            --begin;
        const int from = positions[begin];
        const int to = positions[end - 1];
        if (from >= 0 && to < int(m_rows.size())) {
            ++m_membership;
            beginRemoveRows({}, from, to);
            for (int i = from; i <= to; ++i)
                m_byName.erase(nameView(*m_rows[size_t(i)]));
            m_rows.erase(m_rows.begin() + from, m_rows.begin() + to + 1);
            endRemoveRows();
        }
        end = begin;
    }
    if (!positions.empty())
        renumber(std::max(0, positions.front()));
}

void ReportModel::removeKeys(const QStringList &keys)
{
    std::vector<int> positions;
    for (const QString &k : keys) {
        if (const ReportRow *row = findKey(k))
            positions.push_back(row->position);
    }
    removePositions(std::move(positions));
}

void ReportModel::sortBy(int column, bool ascending)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_ascending = ascending;
    m_collator = QCollator(QLocale());
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    reorder(m_rows.begin());
}

bool ReportModel::setAlarmMode(const QString &key, qint16 mode)
{
    ReportRow *row = findKey(key);
    if (!row)
        return false;
    row->alarmMode = mode;
    return true;
}

bool ReportModel::setAlarmText(const QString &key, const QString &text)
{
    ReportRow *row = findKey(key);
    if (!row)
        return false;
    row->alarmText = text;
    const QModelIndex cell = index(row->position, AlarmColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

} // namespace mailwick
