/*
 * Builds the history ticker's data: the sorted list of "*.msg" files in a folder, a text summary
 * of each message with the start of its body, and the two-panel scroll state that the window
 * drives. HistoryFolder reads only the names when it is built and keeps them in one shared,
 * immutable block. Its summary() then opens one file per call through historySummary, which joins
 * the header fields with historyBodyExcerpt. HistoryTicker holds no files at all: start() hands it
 * a count and a callback, and a panel's tick() asks that callback for a summary only when the
 * panel wraps round.
 */
#include "HistoryTicker.h"

#include "records/ArrivalTime.h"
#include "records/EncodedWords.h"
#include "records/FolderListing.h"
#include "records/LineReader.h"
#include "records/MessageFields.h"
#include "records/TextDecoding.h"
#include "settings/Settings.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace mailwick {

namespace {

constexpr qsizetype kExcerptLength = 140;
// Enough bytes for 140 characters of UTF-8 and the CRs of their line ends.
constexpr qsizetype kExcerptBytes = kExcerptLength * 4 + 64;

// Cuts a trailing UTF-8 sequence that the byte limit split, so the decoding does not take
// the whole excerpt for Latin-1.
QByteArray withoutSplitSequence(QByteArray bytes)
{
    // Walks back over at most four bytes from the end. Continuation bytes (0x80–0xBF) are stepped
    // over, and the first lead byte found gives the length its sequence needs. For a tail ending
    // E2 82, the loop steps over 0x82, finds lead 0xE2 wanting 3 bytes with only 2 present, and
    // cuts both. A tail ending in ASCII, or in a complete sequence, is returned unchanged.
    qsizetype lead = bytes.size();
    for (int back = 0; back < 4 && lead > 0; ++back) {
        const auto c = static_cast<unsigned char>(bytes[lead - 1]);
        if (c < 0x80)
            return bytes;
        --lead;
        if (c >= 0xC0) {
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (bytes.size() - lead < length)
                bytes.truncate(lead);
            return bytes;
        }
    }
    return bytes;
}

} // namespace

QString generalDate(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), longTimeFormatWithoutZone());
}

std::optional<int> storedEdge(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    // One sign and then one point may come before the first digit, so "-12.7", "+3" and ".5" pass
    // this check, while "error", "" and "-" give none.
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    if (i < t.size() && t[i] == QLatin1Char('.'))
        ++i;
    if (i >= t.size() || t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
        return std::nullopt;
    // The value comes from wholeNumberPart over the trimmed text. Anything beyond ±100,000,000 is
    // refused, so the conversion to int below cannot overflow.
    const long long value = wholeNumberPart(t);
    constexpr long long kLimit = 100'000'000; // far beyond any screen
    if (value > kLimit || value < -kLimit)
        return std::nullopt;
    return int(value);
}

QString historyBodyExcerpt(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    qint64 bodyStart = -1;
    {
        LineReader reader(file);
        QByteArrayView line;
        // The header ends at the first empty line, and bodyStart is where the next line begins. A
        // file with no empty line, or a seek that fails, gives an empty excerpt.
        while (reader.next(line)) {
            if (line.isEmpty()) {
                bodyStart = reader.lineEnd();
                break;
            }
        }
    }
    if (bodyStart < 0 || !file.seek(bodyStart))
        return {};

    // The blank lines and blanks that lead the body are no part of it.
    QByteArray bytes;
    bool leading = true;
    // Reads in 64 KiB blocks until kExcerptBytes (140 * 4 + 64 = 624) bytes are gathered or the
    // file ends.
    while (bytes.size() < kExcerptBytes) {
        const QByteArray block = file.read(64 * 1024);
        if (block.isEmpty())
            break;
        qsizetype from = 0;
        // Leading spaces, CRs and LFs are skipped across block boundaries. A block made of nothing
        // else is dropped whole, and the skipping goes on in the next block. Tabs are kept.
        if (leading) {
            while (from < block.size()
                   && (block[from] == ' ' || block[from] == '\r' || block[from] == '\n'))
                ++from;
            if (from == block.size())
                continue;
            leading = false;
        }
        // The length given to mid caps the append, so bytes never grows past 624.
        bytes.append(block.mid(from, kExcerptBytes - bytes.size()));
    }
    QString text = decodeMessageText(withoutSplitSequence(bytes));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The cut counts UTF-16 units. If the 140th unit is the first half of a surrogate pair, it is
    // dropped as well, leaving 139 units and no half character.
    if (text.size() > kExcerptLength) {
        qsizetype cut = kExcerptLength;
        if (text[cut - 1].isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text;
}

QString historySummary(const QString &path, const QString &when)
{
    // Each header field is passed through decodeEncodedWords before it is joined. The excerpt
    // follows after one blank line.
    const HistoryFields fields = readHistoryFields(path);
    const QString excerpt = historyBodyExcerpt(path);
    const QChar nl = QLatin1Char('\n');
    return QStringLiteral("-=-=-=-") + when + QStringLiteral("-=-=-=-") + nl
        + QStringLiteral("Subject: ") + decodeEncodedWords(fields.subject) + nl
        + QStringLiteral("From: ") + decodeEncodedWords(fields.sender) + nl
        + QStringLiteral("Date: ") + decodeEncodedWords(fields.date) + nl
        + QStringLiteral("To: ") + decodeEncodedWords(fields.recipients) + nl
        + nl
        + excerpt + nl;
}

// The "*.msg" names of the folder, newest first, from one pass over the directory, kept as
// the file system's bytes in one block: a folder of a hundred thousand messages must neither
// hold the window back nor fill the memory.
struct HistoryFolder::Names {
    // Offsets into bytes. A string_view from at() stays valid because bytes is never changed once
    // the constructor returns, and Names is shared only as const.
    struct Entry {
        quint32 start;
        quint32 length;
    };
    QByteArray bytes;           // the names one after another
    std::vector<Entry> entries; // in the ticker's order

    std::string_view at(size_t i) const
    {
        return std::string_view(bytes.constData() + entries[i].start, entries[i].length);
    }

    explicit Names(const QString &folder)
    {
        const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            return;
        bool ascii = true;
        bytes.reserve(1 << 20); // grown a few times at most
        // Each name that listFolderFiles reports for ".msg" is appended with its offset and
        // length. ascii stays true only while no byte of any name is 0x80 or above.
        listFolderFiles(folderFd, ".msg", [&](std::string_view name, quint64) {
            entries.push_back({quint32(bytes.size()), quint32(name.size())});
            bytes.append(name.data(), qsizetype(name.size()));
            ascii = ascii && std::all_of(name.begin(), name.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        });
        ::close(folderFd);
        // By name without regard to letter case, walked from the last to the first. Plain
        // ASCII names (the program's own) sort as their bytes in lower case; others as text.
        if (ascii) {
            const QByteArray folded = bytes.toLower();
            // Orders two names by their bytes within the given block, with a shorter name before a
            // longer one that it prefixes: "ab" comes before "abc".
            const auto compare = [](const QByteArray &in, Entry x, Entry y) {
                const int order = std::memcmp(in.constData() + x.start, in.constData() + y.start,
                                              std::min(x.length, y.length));
                return order != 0 ? order : int(x.length) - int(y.length);
            };
            // Both tests use order > 0, so the sort is descending: "b.msg" comes before "a.msg".
            // Names that are equal once folded ("A.msg" and "a.msg") are ordered by their raw
            // bytes, still descending, so the result does not depend on the listing order.
            std::sort(entries.begin(), entries.end(), [&](Entry x, Entry y) {
                const int order = compare(folded, x, y);
                return order != 0 ? order > 0 : compare(bytes, x, y) > 0;
            });
        } else {
            std::vector<std::pair<QString, Entry>> text;
            text.reserve(entries.size());
            for (const Entry &e : entries)
                text.emplace_back(QFile::decodeName(bytes.mid(e.start, e.length)), e);
            // Names with other bytes get the same descending order. They are decoded with the file
            // system's encoding, compared without regard to case, and ties are broken by the exact
            // text.
            std::sort(text.begin(), text.end(), [](const auto &x, const auto &y) {
                const int order = x.first.compare(y.first, Qt::CaseInsensitive);
                return order != 0 ? order > 0 : x.first > y.first;
            });
            for (size_t i = 0; i < text.size(); ++i)
                entries[i] = text[i].second;
        }
    }
};

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QStringList historyFiles(const QString &folder)
{
    // An invalid QDateTime leaves m_when empty; only the paths are used here.
    const HistoryFolder files(folder, QDateTime());
    QStringList paths;
    paths.reserve(files.count());
    for (qsizetype i = 0; i < files.count(); ++i)
        paths.append(files.path(i));
    return paths;
}

QStringList historySummaries(const QString &folder, const QDateTime &now)
{
    const HistoryFolder files(folder, now);
    QStringList summaries;
    summaries.reserve(files.count());
    for (qsizetype i = 0; i < files.count(); ++i)
        summaries.append(files.summary(i));
    return summaries;
}

// The folder is listed here, once. Copies of this HistoryFolder share the same const Names through
// the shared_ptr, so copying one into a callback neither lists nor copies the names again.
HistoryFolder::HistoryFolder(const QString &folder, const QDateTime &now)
    : m_folder(withSlash(folder)), m_names(std::make_shared<const Names>(folder)),
      m_when(now.isValid() ? generalDate(now) : QString())
{
}

qsizetype HistoryFolder::count() const
{
    // Only a default-constructed HistoryFolder has no Names. A folder that cannot be opened gives
    // an empty list instead.
    return m_names ? qsizetype(m_names->entries.size()) : 0;
}

QString HistoryFolder::path(qsizetype index) const
{
    // index must be below count(), because at() does no bounds check. m_folder already ends in
    // "/".
    const std::string_view name = m_names->at(size_t(index));
    return m_folder + QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
}

QString HistoryFolder::summary(qsizetype index) const
{
    return historySummary(path(index), m_when);
}

HistoryTicker::HistoryTicker()
    : m_text{QStringLiteral("message summary"), QStringLiteral("have another cup of java")}
{
}

void HistoryTicker::start(qsizetype count, SummaryAt summaryAt)
{
    m_count = count;
    m_summaryAt = std::move(summaryAt);
    // m_item restarts at 0, so the first wrap shows item 1. Both panels are switched on at the
    // starting interval.
    m_item = 0;
    m_interval = kStartInterval;
    m_on = {true, true};
    m_top = {0, kPanelHeight};
    m_text = {QString(), QStringLiteral("~ history ~")};
}

void HistoryTicker::start(const QStringList &summaries)
{
    start(summaries.size(), [summaries](qsizetype index) { return summaries.at(index); });
}

void HistoryTicker::tick(int panel)
{
    // With no items the panel still moves this one time, and then its timer is marked off.
    if (m_count == 0)
        m_on[panel] = false;
    // A panel moves 50 twips a tick. From 0 it reaches -4000 after 80 ticks and jumps to 4000 on
    // the 81st, taking the next item. With 3 items the panels show 1, 2, 3, 1 and so on. With
    // none, m_item becomes 1 and the text stays empty.
    if (m_top[panel] <= -kPanelHeight) {
        m_top[panel] = kPanelHeight;
        if (++m_item > m_count)
            m_item = 1;
        // Read now, as the panel is about to bring it into view.
        m_text[panel] = m_item <= m_count ? m_summaryAt(m_item - 1) : QString();
    } else {
        m_top[panel] -= kStep;
    }
}

void HistoryTicker::faster()
{
    // At 0, ticking() turns false for both panels.
    m_interval = std::max(0, m_interval - 1);
}

void HistoryTicker::slower()
{
    m_interval = std::min(kMaxInterval, m_interval + 1);
}

} // namespace mailwick
