#include "MessageFields.h"

#include "FileTests.h"
#include "LineReader.h"
#include "TextDecoding.h"
#include "TextHelpers.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include <unistd.h>

namespace mailwick {

namespace {

// Calls take(line) for every line of the file until it returns false.
template<typename Take>
void forEachLine(const QString &path, Take take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    // Most messages fit one 64 KB block; a megabyte per file cost more than reading the file.
    LineReader reader(file, 64 * 1024);
    QByteArrayView line;
    while (reader.next(line)) {
        if (!take(line, reader))
            return;
    }
}

// Inline: the list rule asks it of nearly every line, body included.
inline bool startsWithExactly(QByteArrayView line, QByteArrayView prefix)
{
    return line.size() >= prefix.size() && std::memcmp(line.data(), prefix.data(), size_t(prefix.size())) == 0;
}

// The value as a row shows it: no more bytes than kShownFieldLimit, cut before a UTF-8
// sequence rather than through it (a broken sequence would turn the whole text to Latin-1).
QString shownValue(QByteArrayView value)
{
    if (value.size() > kShownFieldLimit) {
        qsizetype end = kShownFieldLimit;
        while (end > kShownFieldLimit - 4 && (quint8(value[end]) & 0xC0) == 0x80)
            --end;
        value = value.first(end);
    }
    return decodeMessageText(value);
}

void cutToShownLimit(QString &text)
{
    if (text.size() <= kShownFieldLimit)
        return;
    qsizetype end = kShownFieldLimit;
    if (text[end - 1].isHighSurrogate())
        --end;
    text.truncate(end);
}

// A header value with the continuation lines that fold it (RFC 5322 2.2.3: a line that
// starts with a blank or a tab goes on the line before), unfolded: the line breaks go, the
// blanks stay. The value is complete only once a line that does not continue it comes.
class FoldedValue {
public:
    // Begins a value; limit caps how many bytes it gathers, whatever the folding.
    void start(QByteArrayView value, qsizetype limit, bool keepLineBreaks = false)
    {
        m_value = value.first(std::min(value.size(), limit)).toByteArray();
        m_limit = limit;
        m_keepLineBreaks = keepLineBreaks;
        m_open = true;
    }
    bool isOpen() const { return m_open; }
    // True when the line folds the open value (and is taken into it).
    bool takeContinuation(QByteArrayView line)
    {
        if (!m_open || line.isEmpty() || (line[0] != ' ' && line[0] != '\t'))
            return false;
        if (m_keepLineBreaks && m_value.size() < m_limit)
            m_value.append('\n');
        const qsizetype room = std::max<qsizetype>(0, m_limit - m_value.size());
        m_value.append(line.first(std::min(line.size(), room)));
        return true;
    }
    QByteArray finish()
    {
        m_open = false;
        return std::exchange(m_value, QByteArray());
    }

private:
    QByteArray m_value;
    qsizetype m_limit = 0;
    bool m_keepLineBreaks = false;
    bool m_open = false;
};

// The widest a value can be that a row shows whole: the limit, plus room for a UTF-8
// sequence that shownValue cuts before.
constexpr qsizetype kGatheredShownLimit = kShownFieldLimit + 4;

} // namespace

ModernDialogFields readModernDialogFields(const QString &path, ModernDialogFields given)
{
    if (!fileExists(path))
        return given;
    struct Slot {
        QByteArrayView prefix;
        QString *value;
    };
    const Slot fieldSlots[] = {
        {"From: ", &given.sender}, {"Subject: ", &given.subject}, {"To: ", &given.recipients},
        {"X-Face: ", &given.face},  {"Date: ", &given.date},
    };
    FoldedValue folded;
    QString *open = nullptr; // the field the folded value is for
    const auto finishOpen = [&] {
        if (open)
            *open = decodeMessageText(folded.finish());
        open = nullptr;
    };
    forEachLine(fileSystemPath(path), [&](QByteArrayView line, const LineReader &) {
        if (folded.takeContinuation(line))
            return true;
        finishOpen();
        for (const Slot &slot : fieldSlots) {
            if (!slot.value->isEmpty() || !startsWithIgnoringCase(line, slot.prefix))
                continue;
            // A face keeps its line breaks, as the face decoder reads it; other fields are
            // unfolded. A few hundred characters each: endless folding must not fill memory.
            folded.start(line.sliced(slot.prefix.size()), LineReader::kDefaultMaxLine, slot.value == &given.face);
            open = slot.value;
            break;
        }
        // Once every field holds a value nothing later can change them.
        return open
            || std::any_of(std::begin(fieldSlots), std::end(fieldSlots),
                           [](const Slot &slot) { return slot.value->isEmpty(); });
    });
    finishOpen();
    return given;
}

namespace {

// The list rule, line by line; a value is set once its folded lines have been read. Text
// values are kept as bytes, the last of each field, and made text once the file is done.
class ListFieldReader {
public:
    void take(QByteArrayView line)
    {
        if (m_folded.takeContinuation(line))
            return;
        closeValue();
        if (line.size() < 4)
            return;
        switch (line[0]) {
        case 'F': open(line, "From: ", Field::Sender); break;
        case 'S': open(line, "Subject: ", Field::Subject); break;
        case 'T': open(line, "To: ", Field::Recipients); break;
        case 'D': open(line, "Date: ", Field::Date); break;
        case 'X':
            if (!open(line, "X-Alarm-Mode: ", Field::AlarmMode) && !open(line, "X-Alarm-Time: ", Field::AlarmTime))
                open(line, "X-Alarm-Interval: ", Field::AlarmInterval);
            break;
        default: break;
        }
    }
    ListFields finish()
    {
        closeValue();
        const auto shown = [this](Field field) {
            const QByteArray &value = m_values[size_t(field)];
            return value.isNull() ? QString() : shownValue(value);
        };
        m_fields.sender = shown(Field::Sender);
        m_fields.subject = shown(Field::Subject);
        m_fields.recipients = shown(Field::Recipients);
        m_fields.date = shown(Field::Date);
        m_fields.alarmTime = shown(Field::AlarmTime);
        return std::move(m_fields);
    }

private:
    enum class Field { Sender, Subject, Recipients, Date, AlarmTime, AlarmMode, AlarmInterval };
    bool open(QByteArrayView line, QByteArrayView prefix, Field field)
    {
        if (!startsWithExactly(line, prefix))
            return false;
        m_folded.start(line.sliced(prefix.size()), kGatheredShownLimit);
        m_field = field;
        return true;
    }
    void closeValue()
    {
        if (!m_folded.isOpen())
            return;
        QByteArray value = m_folded.finish();
        // A number that does not convert leaves the one before it, so each is read as it comes.
        if (m_field == Field::AlarmMode)
            toInt16(decodeMessageText(value), m_fields.alarmMode);
        else if (m_field == Field::AlarmInterval)
            toInt16(decodeMessageText(value), m_fields.alarmInterval);
        else if (value.isNull())
            m_values[size_t(m_field)] = QByteArray(""); // present, though empty
        else
            m_values[size_t(m_field)] = std::move(value);
    }

    ListFields m_fields;
    std::array<QByteArray, 5> m_values; // the text fields, up to AlarmTime
    FoldedValue m_folded;
    Field m_field = Field::Sender;
};

} // namespace

ListFields readListFields(const QString &path)
{
    ListFieldReader reader;
    forEachLine(path, [&](QByteArrayView line, const LineReader &) {
        reader.take(line);
        return true;
    });
    return reader.finish();
}

ListFields readListFields(int fd, qint64 size)
{
    ListFieldReader fields;
    constexpr qsizetype kBlock = 64 * 1024;
    static thread_local QByteArray spare;
    LineReader reader(fd, size, kBlock, LineReader::kDefaultMaxLine, std::move(spare));
    QByteArrayView line;
    while (reader.next(line))
        fields.take(line);
    // A buffer grown for a very long line is not kept.
    spare = reader.takeBuffer();
    if (spare.size() != kBlock)
        spare = QByteArray();
    return fields.finish();
}

HistoryFields readHistoryFields(const QString &path)
{
    HistoryFields fields;
    enum class Field { Sender, Subject, Recipients, Copy, Date };
    FoldedValue folded;
    Field field = Field::Sender;
    const auto finishOpen = [&] {
        if (!folded.isOpen())
            return;
        const QString value = shownValue(folded.finish());
        switch (field) {
        case Field::Sender: fields.sender = value; break;
        case Field::Subject: fields.subject = value; break;
        case Field::Recipients: fields.recipients = value; break;
        case Field::Date: fields.date = value; break;
        case Field::Copy:
            if (!trimBlanks(value).isEmpty() && fields.recipients.size() < kShownFieldLimit) {
                fields.recipients += QStringLiteral(", ") + value;
                cutToShownLimit(fields.recipients);
            }
            break;
        }
    };
    const auto open = [&](QByteArrayView line, QByteArrayView prefix, Field which) {
        folded.start(line.sliced(prefix.size()), kGatheredShownLimit);
        field = which;
    };
    forEachLine(path, [&](QByteArrayView line, const LineReader &) {
        if (folded.takeContinuation(line))
            return true;
        finishOpen();
        if (startsWithExactly(line, "From: "))
            open(line, "From: ", Field::Sender);
        else if (startsWithExactly(line, "Subject: "))
            open(line, "Subject: ", Field::Subject);
        else if (startsWithExactly(line, "To: "))
            open(line, "To: ", Field::Recipients);
        else if (startsWithIgnoringCase(line, "CC: "))
            open(line, "CC: ", Field::Copy);
        else if (startsWithExactly(line, "Date: "))
            open(line, "Date: ", Field::Date);
        return true;
    });
    finishOpen();
    return fields;
}

bool toInt16(const QString &text, qint16 &value)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i)
        ++digits;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        for (++i; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i)
            ++digits;
    }
    if (digits == 0 || i != t.size())
        return false;
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (!ok)
        return false;
    const double rounded = std::nearbyint(number); // half to even
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        return false;
    value = static_cast<qint16>(rounded);
    return true;
}

} // namespace mailwick
