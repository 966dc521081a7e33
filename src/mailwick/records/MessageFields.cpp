#include "MessageFields.h"

#include "FileTests.h"
#include "LineReader.h"
#include "TextDecoding.h"
#include "TextHelpers.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>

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

// Reads an open descriptor it does not own: a file the caller has already opened (and
// asked about) is read without opening it again by name.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : m_fd(fd) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, data, size_t(maxSize));
            if (got >= 0)
                return qint64(got);
            if (errno != EINTR)
                return -1;
        }
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    int m_fd;
};

bool startsWithExactly(QByteArrayView line, QByteArrayView prefix)
{
    return line.startsWith(prefix);
}

QString rest(QByteArrayView line, QByteArrayView prefix)
{
    return decodeMessageText(line.sliced(prefix.size()));
}

// The value as a row shows it: no more bytes than kShownFieldLimit, cut before a UTF-8
// sequence rather than through it (a broken sequence would turn the whole text to Latin-1).
QString shownRest(QByteArrayView line, QByteArrayView prefix)
{
    QByteArrayView value = line.sliced(prefix.size());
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

} // namespace

ModernDialogFields readModernDialogFields(const QString &path, ModernDialogFields given)
{
    if (!FileExists(path))
        return given;
    struct Slot {
        QByteArrayView prefix;
        QString *value;
    };
    const Slot fieldSlots[] = {
        {"From: ", &given.od},         {"Subject: ", &given.predmet}, {"To: ", &given.za},
        {"X-Face: ", &given.faceText}, {"Date: ", &given.datum},
    };
    QByteArray face;
    bool readingFace = false; // the lines after the X-Face line may fold its value
    forEachLine(fileSystemPath(path), [&](QByteArrayView line, const LineReader &) {
        if (readingFace) {
            if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
                // A face is a few hundred characters; endless folding must not fill memory.
                if (face.size() < LineReader::kDefaultMaxLine) {
                    face.append('\n');
                    face.append(line);
                }
                return true;
            }
            readingFace = false;
            given.faceText = decodeMessageText(face);
        }
        for (const Slot &slot : fieldSlots) {
            if (!slot.value->isEmpty() || !startsWithIgnoringCase(line, slot.prefix))
                continue;
            if (slot.value == &given.faceText) {
                face = line.sliced(slot.prefix.size()).toByteArray();
                readingFace = true;
            } else {
                *slot.value = rest(line, slot.prefix);
            }
            break;
        }
        // Once every field holds a value nothing later can change them.
        return readingFace
            || std::any_of(std::begin(fieldSlots), std::end(fieldSlots),
                           [](const Slot &slot) { return slot.value->isEmpty(); });
    });
    if (readingFace)
        given.faceText = decodeMessageText(face);
    return given;
}

namespace {

bool takeListField(QByteArrayView line, ListFields &fields)
{
    if (line.size() < 4)
        return true;
    switch (line[0]) {
    case 'F':
        if (startsWithExactly(line, "From: "))
            fields.sender = shownRest(line, "From: ");
        break;
    case 'S':
        if (startsWithExactly(line, "Subject: "))
            fields.subject = shownRest(line, "Subject: ");
        break;
    case 'T':
        if (startsWithExactly(line, "To: "))
            fields.recipients = shownRest(line, "To: ");
        break;
    case 'D':
        if (startsWithExactly(line, "Date: "))
            fields.date = shownRest(line, "Date: ");
        break;
    case 'X':
        if (startsWithExactly(line, "X-Alarm-Mode: "))
            toInt16(rest(line, "X-Alarm-Mode: "), fields.alarmMode);
        else if (startsWithExactly(line, "X-Alarm-Time: "))
            fields.alarmTime = shownRest(line, "X-Alarm-Time: ");
        else if (startsWithExactly(line, "X-Alarm-Interval: "))
            toInt16(rest(line, "X-Alarm-Interval: "), fields.alarmInterval);
        break;
    default:
        break;
    }
    return true;
}

} // namespace

ListFields readListFields(const QString &path)
{
    ListFields fields;
    forEachLine(path, [&](QByteArrayView line, const LineReader &) { return takeListField(line, fields); });
    return fields;
}

ListFields readListFields(int fd)
{
    ListFields fields;
    DescriptorDevice device(fd);
    constexpr qsizetype kBlock = 64 * 1024;
    static thread_local QByteArray spare;
    LineReader reader(device, kBlock, LineReader::kDefaultMaxLine, std::move(spare));
    QByteArrayView line;
    while (reader.next(line))
        takeListField(line, fields);
    // A buffer grown for a very long line is not kept.
    spare = reader.takeBuffer();
    if (spare.size() != kBlock)
        spare = QByteArray();
    return fields;
}

HistoryFields readHistoryFields(const QString &path)
{
    HistoryFields fields;
    forEachLine(path, [&](QByteArrayView line, const LineReader &) {
        if (startsWithExactly(line, "From: ")) {
            fields.sender = shownRest(line, "From: ");
        } else if (startsWithExactly(line, "Subject: ")) {
            fields.subject = shownRest(line, "Subject: ");
        } else if (startsWithExactly(line, "To: ")) {
            fields.recipients = shownRest(line, "To: ");
        } else if (startsWithIgnoringCase(line, "CC: ")) {
            const QString cc = shownRest(line, "CC: ");
            if (!trimBlanks(cc).isEmpty() && fields.recipients.size() < kShownFieldLimit) {
                fields.recipients += QStringLiteral(", ") + cc;
                cutToShownLimit(fields.recipients);
            }
        } else if (startsWithExactly(line, "Date: ")) {
            fields.date = shownRest(line, "Date: ");
        }
        return true;
    });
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
