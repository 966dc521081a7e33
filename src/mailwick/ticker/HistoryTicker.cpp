#include "HistoryTicker.h"

#include "records/ArrivalTime.h"
#include "records/EncodedWords.h"
#include "records/LineReader.h"
#include "records/MessageFields.h"
#include "records/TextDecoding.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>

namespace mailwick {

namespace {

constexpr qsizetype kExcerptLength = 140;
// Enough bytes for 140 characters of UTF-8 and the CRs of their line ends.
constexpr qsizetype kExcerptBytes = kExcerptLength * 4 + 64;

// Cuts a trailing UTF-8 sequence that the byte limit split, so the decoding does not take
// the whole excerpt for Latin-1.
QByteArray withoutSplitSequence(QByteArray bytes)
{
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
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    if (i < t.size() && t[i] == QLatin1Char('.'))
        ++i;
    if (i >= t.size() || t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
        return std::nullopt;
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
    while (bytes.size() < kExcerptBytes) {
        const QByteArray block = file.read(64 * 1024);
        if (block.isEmpty())
            break;
        qsizetype from = 0;
        if (leading) {
            while (from < block.size()
                   && (block[from] == ' ' || block[from] == '\r' || block[from] == '\n'))
                ++from;
            if (from == block.size())
                continue;
            leading = false;
        }
        bytes.append(block.mid(from, kExcerptBytes - bytes.size()));
    }
    QString text = decodeMessageText(withoutSplitSequence(bytes));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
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

QStringList historyFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("*.msg")},
                                      QDir::Files | QDir::Hidden, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order > 0 : a > b;
    });
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : std::as_const(names))
        paths.append(dir.filePath(name));
    return paths;
}

QStringList historySummaries(const QString &folder, const QDateTime &now)
{
    const QString when = generalDate(now);
    QStringList summaries;
    for (const QString &path : historyFiles(folder))
        summaries.append(historySummary(path, when));
    return summaries;
}

HistoryTicker::HistoryTicker()
    : m_text{QStringLiteral("message summary"), QStringLiteral("have another cup of java")}
{
}

void HistoryTicker::start(const QStringList &summaries)
{
    m_summaries = summaries;
    m_item = 0;
    m_interval = kStartInterval;
    m_on = {true, true};
    m_top = {0, kPanelHeight};
    m_text = {QString(), QStringLiteral("~ history ~")};
}

void HistoryTicker::tick(int panel)
{
    if (m_summaries.isEmpty())
        m_on[panel] = false;
    if (m_top[panel] <= -kPanelHeight) {
        m_top[panel] = kPanelHeight;
        if (++m_item > m_summaries.size())
            m_item = 1;
        m_text[panel] = m_item <= m_summaries.size() ? m_summaries.at(m_item - 1) : QString();
    } else {
        m_top[panel] -= kStep;
    }
}

void HistoryTicker::faster()
{
    m_interval = std::max(0, m_interval - 1);
}

void HistoryTicker::slower()
{
    m_interval = std::min(kMaxInterval, m_interval + 1);
}

} // namespace mailwick
