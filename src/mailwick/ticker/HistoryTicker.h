#pragma once

// The history ticker without a window or a clock: the summaries of the kept messages and the
// two panels that scroll them upwards. The window's two timers call tick() for their panel.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace mailwick {

// The summary of one message file, as the ticker shows it; `when` heads it (the time the
// ticker opened). A file that cannot be read gives a summary with empty fields.
QString historySummary(const QString &path, const QString &when);
// The start of the body: the text after the first empty line, without the line ends and
// blanks that lead it, cut to 140 characters. Empty when the file has no empty line.
QString historyBodyExcerpt(const QString &path);
// The "*.msg" files of the folder (any letter case), newest name first: sorted by name
// without regard to letter case and walked from the last to the first.
QStringList historyFiles(const QString &folder);
// One summary per file of historyFiles(), all headed by the same time.
QStringList historySummaries(const QString &folder, const QDateTime &now);

// The kept messages as the ticker walks them: the names are listed once, when it opens (files
// added later do not appear), and each summary is read only when asked for, so a folder of
// any size costs its list of names and no more.
class HistoryFolder {
public:
    HistoryFolder() = default;
    // Lists the folder now; every summary is headed by `now`.
    HistoryFolder(const QString &folder, const QDateTime &now);

    qsizetype count() const;
    // The file at that place of historyFiles() order, and its summary as the file reads now.
    QString path(qsizetype index) const;
    QString summary(qsizetype index) const;

private:
    struct Names;
    QString m_folder; // ends in "/"
    std::shared_ptr<const Names> m_names;
    QString m_when;
};
// The system's general date: short date and long time without its zone.
QString generalDate(const QDateTime &when);
// A stored window edge in twips: the whole-number part of the leading number; none when the
// text does not start with a number ("error" included) or the number is out of all reason.
std::optional<int> storedEdge(const QString &text);

class HistoryTicker {
public:
    enum Panel { A = 0, B = 1 };
    static constexpr int kPanelHeight = 4000; // twips; also the distance between the panels
    static constexpr int kStep = 50;          // twips a tick
    static constexpr int kStartInterval = 100;
    static constexpr int kMaxInterval = 200;

    // The panels as they stand before a load: their first texts, timers off.
    HistoryTicker();

    // The text of an item, numbered from 0, asked for when its panel is about to bring it
    // into view.
    using SummaryAt = std::function<QString(qsizetype index)>;

    // Takes the number of items and where their texts come from, and starts both panels: A
    // empty at the top, B with "~ history ~" below it, both timers on at 100 ms.
    void start(qsizetype count, SummaryAt summaryAt);
    // The same with texts at hand.
    void start(const QStringList &summaries);

    // One tick of a panel's timer: up by 50 twips, or, once the panel has left the view,
    // below the other panel with the next summary. An empty list switches the timer off
    // (after this last move).
    void tick(int panel);

    // Up and Down: a shorter or longer tick interval, kept between 0 and 200 ms; at 0 the
    // timers stand still.
    void faster();
    void slower();

    int interval() const { return m_interval; }
    // The panel's timer fires: switched on and with an interval above 0.
    bool ticking(int panel) const { return m_on[panel] && m_interval > 0; }
    int panelTop(int panel) const { return m_top[panel]; }
    QString panelText(int panel) const { return m_text[panel]; }
    int currentItem() const { return int(m_item); }
    qsizetype count() const { return m_count; }

private:
    qsizetype m_count = 0;
    SummaryAt m_summaryAt;
    qsizetype m_item = 0; // numbered from 1; 0 before the first
    int m_interval = kStartInterval;
    std::array<bool, 2> m_on{false, false};
    std::array<int, 2> m_top{0, kPanelHeight};
    std::array<QString, 2> m_text;
};

} // namespace mailwick
