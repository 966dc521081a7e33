/*
 * Keeps one row per message file in a vector of owned rows, in the order of the current sort,
 * beside a hash whose keys are views of each row's own file name. Each row packs its four header
 * fields into one buffer, one byte a character when all are ASCII and UTF-16 otherwise, with end
 * offsets marking where each field stops. Sorting compares times by their moment and texts by a
 * fast ASCII fold or by the collator. Adding, replacing and removing rows keep positions, the hash
 * and the membership count in step, and re-sorting moves persistent indexes with their rows.
 */
#include "ReportModel.h"

#include "ReportFields.h"
#include "records/EncodedWords.h"

#include <QFile>
#include <QFont>

#include <algorithm>

namespace mailwick {

namespace {

// Indexed by the Column enum, so the captions must stay in the enum's order.
const char *const kCaptions[ReportModel::ColumnCount] = {
    "> LOCAL TIME", "Topic", "Sender", "Sent", "Recipient(s)", "Alarm",
};

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// ASCII and no "=?" that could begin an encoded word: one pass, no text made.
bool isPlainAscii(QStringView text)
{
    // before holds the previous character, so "a=?b" fails at the '?', while a lone "=" or "?"
    // passes.
    char16_t before = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || (before == u'=' && c.unicode() == u'?'))
            return false;
        before = c.unicode();
    }
    return true;
}

// ASCII letters A to Z folded to a to z, as Qt's case-insensitive compare folds them.
template<typename A, typename B>
int compareAsciiIgnoringCase(const A *x, qsizetype xSize, const B *y, qsizetype ySize)
{
    const qsizetype n = std::min(xSize, ySize);
    for (qsizetype i = 0; i < n; ++i) {
        // One-byte characters go through uchar so Latin-1 bytes above 0x7F do not sign-extend;
        // two-byte types overwrite this below.
        char16_t c = char16_t(uchar(x[i]));
        char16_t d = char16_t(uchar(y[i]));
        if constexpr (sizeof(A) == 2)
            c = char16_t(x[i]);
        if constexpr (sizeof(B) == 2)
            d = char16_t(y[i]);
        if (c == d)
            continue;
        // Folding happens only after a mismatch: 'B' against 'a' folds to 'b' against 'a' and
        // returns 1.
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (d >= u'A' && d <= u'Z')
            d = char16_t(d + 32);
        if (c != d)
            return c < d ? -1 : 1;
    }
    // A prefix sorts first: "ab" against "Abc" returns -1.
    return xSize == ySize ? 0 : (xSize < ySize ? -1 : 1);
}

// Letter case aside; accented letters by the user's language (Ü with U, not after Z).
// Plain ASCII, the common case, skips the slower collation.
int compareText(QStringView a, QStringView b, const QCollator &collator)
{
    // Only the alarm text is compared this way; header fields use compareField, which reads ASCII
    // flags stored with the row.
    if (isAscii(a) && isAscii(b))
        return compareAsciiIgnoringCase(a.utf16(), a.size(), b.utf16(), b.size());
    return collator.compare(a, b);
}

int compareField(const ReportRow &a, const ReportRow &b, ReportRow::Field f, const QCollator &collator)
{
    // Bit f of asciiFields; for Sender (1), a value of 5 gives 0.
    const bool aAscii = (a.asciiFields >> f) & 1;
    const bool bAscii = (b.asciiFields >> f) & 1;
    if (aAscii && bAscii) {
        // Four branches for the two storage forms, so no field is copied when both are ASCII.
        if (a.shownLatin1 && b.shownLatin1) {
            const QLatin1StringView x = a.latin1Field(f), y = b.latin1Field(f);
            return compareAsciiIgnoringCase(x.data(), x.size(), y.data(), y.size());
        }
        if (a.shownLatin1) {
            const QLatin1StringView x = a.latin1Field(f);
            const QStringView y = b.utf16Field(f);
            return compareAsciiIgnoringCase(x.data(), x.size(), y.utf16(), y.size());
        }
        if (b.shownLatin1) {
            const QStringView x = a.utf16Field(f);
            const QLatin1StringView y = b.latin1Field(f);
            return compareAsciiIgnoringCase(x.utf16(), x.size(), y.data(), y.size());
        }
        const QStringView x = a.utf16Field(f), y = b.utf16Field(f);
        return compareAsciiIgnoringCase(x.utf16(), x.size(), y.utf16(), y.size());
    }
    // One of them is not ASCII, so that row is kept as UTF-16; the other may need a copy.
    const QString x = a.shownLatin1 ? a.field(f) : QString();
    const QString y = b.shownLatin1 ? b.field(f) : QString();
    return collator.compare(a.shownLatin1 ? QStringView(x) : a.utf16Field(f),
                            b.shownLatin1 ? QStringView(y) : b.utf16Field(f));
}

} // namespace

ReportModel::ReportModel(QString folder, QObject *parent, Clock clock)
    : QAbstractTableModel(parent), m_folder(std::move(folder)), m_clock(std::move(clock))
{
    // sortBy replaces this collator with one for the locale then in force.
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
    // findKey strips the folder and re-encodes the name, reversing this.
    return m_folder + QFile::decodeName(row.fileName);
}

QString ReportModel::key(int position) const
{
    return key(rowAt(position));
}

namespace {
std::string_view nameView(const ReportRow &row)
{
    // The view points into the row's own QByteArray; rows are heap-owned, so growing m_rows does
    // not move it, but the map entry must be erased before its row is destroyed.
    return {row.fileName.constData(), size_t(row.fileName.size())};
}
} // namespace

void ReportRow::setFields(const QString &subject, const QString &sender, const QString &recipients,
                          const QString &date)
{
    const QString asRead[] = {subject, sender, recipients, date};
    raw.clear();
    // Plain ASCII without an encoded word, as nearly every field is, shows as it was read:
    // copied straight into the one-byte text, with no decoding and no text per field.
    qsizetype plainSize = 0;
    for (const QString &text : asRead) {
        if (!isPlainAscii(text)) {
            plainSize = -1;
            break;
        }
        plainSize += text.size();
    }
    // Example: "Hi", "a@b", "c@d", "x" give a nine-byte buffer with ends 2, 5, 8, 9; all four
    // ASCII bits give 15.
    if (plainSize >= 0) {
        asciiFields = quint8((1u << FieldCount) - 1);
        shownLatin1 = true;
        shown = QByteArray(plainSize, Qt::Uninitialized);
        char *out = shown.data();
        quint32 end = 0;
        for (int f = 0; f < FieldCount; ++f) {
            for (const QChar c : asRead[f])
                *out++ = char(c.unicode());
            end += quint32(asRead[f].size());
            shownEnds[size_t(f)] = end;
        }
        // No decoding happened, so nothing raw is kept.
        raw.squeeze();
        return;
    }
    QString decoded[FieldCount];
    asciiFields = 0;
    bool decodedSome = false;
    for (int f = 0; f < FieldCount; ++f) {
        decoded[f] = decodeEncodedWords(asRead[f]);
        // Only the first three fields are kept as read, so a change in the date alone does not
        // fill raw.
        decodedSome = decodedSome || (f < Date && decoded[f] != asRead[f]);
        if (isAscii(decoded[f]))
            asciiFields |= quint8(1u << f);
    }
    // When every decoded field is ASCII, toLatin1 below copies it exactly.
    shownLatin1 = asciiFields == (1u << FieldCount) - 1;
    shown.clear();
    quint32 end = 0;
    for (int f = 0; f < FieldCount; ++f) {
        // Ends count characters, not bytes; the UTF-16 branch appends two bytes per character.
        end += quint32(decoded[f].size());
        shownEnds[size_t(f)] = end;
        if (shownLatin1)
            shown += decoded[f].toLatin1();
        else
            shown.append(reinterpret_cast<const char *>(decoded[f].utf16()), decoded[f].size() * 2);
    }
    // raw stays empty unless decoding changed a field; fieldAsRead then falls back to the shown
    // text.
    if (decodedSome) {
        for (int f = 0; f < Date; ++f) {
            raw += asRead[f];
            rawEnds[size_t(f)] = quint32(raw.size());
        }
    }
    shown.squeeze();
    raw.squeeze();
}

QLatin1StringView ReportRow::latin1Field(Field f) const
{
    // Each field starts where the previous ends: with ends 2, 5, 8, 9, Recipients is characters 5
    // to 8.
    const quint32 begin = f == 0 ? 0 : shownEnds[size_t(f) - 1];
    return QLatin1StringView(shown.constData() + begin, qsizetype(shownEnds[size_t(f)] - begin));
}

QStringView ReportRow::utf16Field(Field f) const
{
    const quint32 begin = f == 0 ? 0 : shownEnds[size_t(f) - 1];
    return QStringView(reinterpret_cast<const char16_t *>(shown.constData()) + begin,
                       qsizetype(shownEnds[size_t(f)] - begin));
}

QString ReportRow::field(Field f) const
{
    return shownLatin1 ? QString(latin1Field(f)) : utf16Field(f).toString();
}

QString ReportRow::fieldAsRead(Field f) const
{
    // Empty raw means decoding changed nothing; Date is never kept raw.
    if (raw.isEmpty() || f >= Date)
        return field(f);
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
    // Keys outside the folder match no row.
    if (!key.startsWith(m_folder))
        return nullptr;
    return findName(QFile::encodeName(key.mid(m_folder.size())));
}

QString ReportModel::shownText(const ReportRow &row, int column) const
{
    switch (column) {
    // The clock is asked at each paint, so after midnight yesterday's times show with their date.
    case TimeColumn: return reportDateTimeText(row.arrival, m_clock().date());
    case SubjectColumn: return row.subject();
    case SenderColumn: return row.sender();
    // An invalid sent time shows the no-date text, while an invalid arrival shows an empty cell.
    case SentColumn: return row.sent.isValid() ? reportDateTimeText(row.sent, m_clock().date()) : kNoDate;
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
        return QStringLiteral("Date Sent: ") + row.field(ReportRow::Date);
    case Qt::FontRole: {
        // Built once on first use; every cell is shown bold.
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
    // Invalid times map to the largest key, so they come last ascending and first descending.
    if (m_sortColumn == TimeColumn)
        return timeSortKey(a.arrival) < timeSortKey(b.arrival);
    if (m_sortColumn == SentColumn)
        return timeSortKey(a.sent) < timeSortKey(b.sent);
    switch (m_sortColumn) {
    case SubjectColumn: return compareField(a, b, ReportRow::Subject, m_collator) < 0;
    case SenderColumn: return compareField(a, b, ReportRow::Sender, m_collator) < 0;
    case RecipientsColumn: return compareField(a, b, ReportRow::Recipients, m_collator) < 0;
    // Reached for the alarm column; the alarm text is compared afresh each time.
    default: return compareText(a.alarmText, b.alarmText, m_collator) < 0;
    }
}

void ReportModel::renumber(int from)
{
    for (size_t i = size_t(from); i < m_rows.size(); ++i)
        m_rows[i]->position = int(i);
}

void ReportModel::reorder(const std::vector<std::unique_ptr<ReportRow>>::iterator sortedFrom)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Positions change in the sort, so the rows behind the persistent indexes are noted first.
    const QModelIndexList before = persistentIndexList();
    std::vector<const ReportRow *> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        rowsBefore.push_back(m_rows[size_t(index.row())].get());

    // Descending swaps the arguments rather than negating, so equal rows keep their order both
    // ways.
    const auto order = [this](const std::unique_ptr<ReportRow> &a, const std::unique_ptr<ReportRow> &b) {
        return m_ascending ? lessThan(*a, *b) : lessThan(*b, *a);
    };
    // The rows from sortedFrom on are sorted, then merged into the sorted rows before them.
    // Equal keys keep the order they had.
    std::stable_sort(sortedFrom, m_rows.end(), order);
    // Requires the rows before sortedFrom to be sorted already by this order: 100 sorted rows plus
    // 3 new sort only the 3, then merge.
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
    // Null rows and names already listed are dropped before any signal.
    std::erase_if(rows, [this](const std::unique_ptr<ReportRow> &row) {
        return !row || findName(row->fileName);
    });
    if (rows.empty())
        return;
    ++m_membership;
    const int first = int(m_rows.size());
    // New rows are inserted at the end, announced, and only then moved into place by reorder.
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
        // The old entry's key views the old row's name, which is freed when the slot is
        // overwritten below, so it goes first.
        m_byName.erase(it);
        row->position = position;
        // The replacement keeps the old row's position and scan mark.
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
    // Example: {7, 2, 3, 9, 8} becomes {2, 3, 7, 8, 9}; 7 to 9 goes first, then 2 to 3, so earlier
    // positions are still valid when their turn comes.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Contiguous runs from the last to the first, each one signal.
    size_t end = positions.size();
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && positions[begin - 1] == positions[begin] - 1)
            --begin;
        const int from = positions[begin];
        const int to = positions[end - 1];
        // A run reaching outside the list is skipped whole.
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
        // Keys of rows no longer listed are ignored.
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
    // The collator is rebuilt at each sort, taking the default locale as it is now.
    m_collator = QCollator(QLocale());
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    reorder(m_rows.begin());
}

bool ReportModel::setAlarmMode(const QString &key, qint16 mode)
{
    ReportRow *row = findKey(key);
    if (!row)
        return false;
    // No signal: the mode is not shown in any column.
    row->alarmMode = mode;
    return true;
}

bool ReportModel::setAlarmText(const QString &key, const QString &text)
{
    ReportRow *row = findKey(key);
    if (!row)
        return false;
    row->alarmText = text;
    // Only the alarm cell is redrawn; the row keeps its place until the next reorder.
    const QModelIndex cell = index(row->position, AlarmColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

} // namespace mailwick
