/*
 * Builds the texts and message boxes the watcher shows: a sender name taken from a message's From
 * header, a per-folder flood summary, and warnings for unreadable folders, a messages folder that
 * cannot take mail, and refused list entries. A flood summary stays one box per folder:
 * showWatchSummary finds an open visible box by object name and folder property and raises the
 * count and senders it keeps as properties, else opens a new box and stores them there. The box's
 * single-shot timer, started only by such a merge, calls announceAgain two seconds after the last
 * one. Long lists in warnings go through listed, which shows twelve lines and counts the rest.
 */
#include "WatchSummary.h"

#include "records/EncodedWords.h"
#include "windows/Accessibility.h"
#include "windows/SummaryBox.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

namespace mailwick {

namespace {

// The flood box carries its running count, folder and senders itself, so a later call can find and
// update it with no other record.
constexpr const char *kCountProperty = "watchCount";
constexpr const char *kFolderProperty = "watchFolder";
constexpr const char *kSendersProperty = "watchSenders";
// As long as a flood's messages keep coming within the flood rule's two seconds, its count is
// not final.
constexpr int kFloodSettledMs = 2000;

// Header bytes as text: UTF-8 where they are, else the single-byte text old mail programs wrote.
QString headerText(const QByteArray &bytes)
{
    // Stateless decoding reports any invalid byte of this call through hasError; one bad byte
    // sends the whole header to Latin-1, which reads every byte as a character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// A box lists this many and counts the rest.
constexpr qsizetype kListedLines = 12;

// Each line on its own line, indented two blanks; 15 lines show 12 and then "and 3 more".
QString listed(const QStringList &lines)
{
    QString text;
    for (qsizetype i = 0; i < lines.size() && i < kListedLines; ++i)
        text += QStringLiteral("\n  ") + lines.at(i);
    if (lines.size() > kListedLines)
        text += QStringLiteral("\n  and %1 more").arg(lines.size() - kListedLines);
    return text;
}

QMessageBox *openSummary(const QString &folder)
{
    // Only a visible box named "watchSummary" whose folder property equals the folder string
    // exactly counts; once closed, the next flood opens a new box.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("watchSummary")
            && window->property(kFolderProperty).toString() == folder && window->isVisible())
            return qobject_cast<QMessageBox *>(window);
    }
    return nullptr;
}

} // namespace

QString messageSender(const QByteArray &messageText)
{
    // The header block only, its folded lines joined.
    qsizetype end = messageText.indexOf("\n\n");
    // The header ends at the first blank line in either line-ending form, whichever comes first;
    // with neither, the whole text is searched.
    const qsizetype crlfEnd = messageText.indexOf("\r\n\r\n");
    if (end < 0 || (crlfEnd >= 0 && crlfEnd < end))
        end = crlfEnd;
    QByteArray from;
    bool inFrom = false;
    for (QByteArray line : messageText.left(end < 0 ? messageText.size() : end).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line starting with a blank or tab continues the From field and is joined with one
        // blank; the first other line ends it, so only the first From: field is read.
        if (inFrom && !line.isEmpty() && (line.front() == ' ' || line.front() == '\t')) {
            from += ' ' + line.trimmed();
            continue;
        }
        if (inFrom)
            break;
        // Matched without regard to case and with the colon, so an mbox "From " separator line
        // does not count.
        if (line.size() >= 5 && qstrnicmp(line.constData(), "From:", 5) == 0) {
            from = line.mid(5).trimmed();
            inFrom = true;
        }
    }
    // With no From field, from stays empty and so does the result, since the empty text takes the
    // branch without '<'.
    const QString text = decodeEncodedWords(headerText(from)).trimmed();
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
    if (open < 0) {
        // "ann@example.org (Ann Lee)", the old form, names its sender in the comment.
        static const QRegularExpression comment(QStringLiteral("^\\S+@\\S+\\s*\\((.+)\\)$"));
        const QRegularExpressionMatch match = comment.match(text);
        return match.hasMatch() ? match.captured(1).trimmed() : text;
    }
    QString name = text.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\\\""), QStringLiteral("\"")).trimmed();
    if (!name.isEmpty())
        return name;
    // No display name: the address between the brackets, or to the end when '>' is missing.
    const qsizetype close = text.indexOf(QLatin1Char('>'), open);
    return text.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
}

QString sendersText(const QStringList &senders)
{
    // Empty senders are skipped and repeats kept once, in first-seen order.
    QStringList names;
    for (const QString &sender : senders) {
        if (!sender.isEmpty() && !names.contains(sender))
            names.append(sender);
    }
    switch (names.size()) {
    case 0: return {};
    case 1: return QStringLiteral("from %1").arg(names[0]);
    case 2: return QStringLiteral("from %1 and %2").arg(names[0], names[1]);
    case 3: return QStringLiteral("from %1, %2 and %3").arg(names[0], names[1], names[2]);
    default: break;
    }
    // Four or more names show three and count the rest: five give "from A, B, C and 2 others", and
    // exactly one more says "other".
    const qsizetype more = names.size() - 3;
    return QStringLiteral("from %1, %2, %3 and %4 %5")
        .arg(names[0], names[1], names[2], QString::number(more),
             more == 1 ? QStringLiteral("other") : QStringLiteral("others"));
}

QString watchSummaryText(int count, const QString &folder, const QStringList &senders)
{
    const QString where = QDir::toNativeSeparators(folder);
    // A count of 1 takes the singular; the folder path is shown with native separators.
    QString text = count == 1 ? QStringLiteral("1 new message in %1").arg(where)
                              : QStringLiteral("%1 new messages in %2").arg(count).arg(where);
    const QString from = sendersText(senders);
    if (!from.isEmpty())
        text += QLatin1Char(' ') + from;
    return text;
}

QWidget *showWatchSummary(int count, const QString &folder, const QStringList &senders)
{
    // Deduplicated as sendersText does, so the senders property holds each one once.
    QStringList known;
    for (const QString &sender : senders) {
        if (!sender.isEmpty() && !known.contains(sender))
            known.append(sender);
    }
    // A summary still open for the folder is raised instead of a second box: it said 3, 4 more
    // arrive, it now says 7, with new senders appended after the old.
    if (QMessageBox *open = openSummary(folder)) {
        const int total = open->property(kCountProperty).toInt() + count;
        QStringList all = open->property(kSendersProperty).toStringList();
        for (const QString &sender : std::as_const(known)) {
            if (!all.contains(sender))
                all.append(sender);
        }
        open->setProperty(kCountProperty, total);
        open->setProperty(kSendersProperty, all);
        // start() on the running timer begins its two seconds again, so quick merges lead to one
        // announceAgain two seconds after the last.
        setSummaryText(open, watchSummaryText(total, folder, all));
        // Said again once no more come: a reader hears the final count, not each step.
        if (auto *settled = open->findChild<QTimer *>(QStringLiteral("floodSettled")))
            settled->start();
        return open;
    }
    QMessageBox *box = showSummaryBox(QStringLiteral("watchSummary"), QMessageBox::Information,
                                      watchSummaryText(count, folder, known), true);
    box->setProperty(kCountProperty, count);
    box->setProperty(kFolderProperty, folder);
    box->setProperty(kSendersProperty, known);
    // The timer belongs to the box and is found by its object name; it is not started here, so a
    // box whose count never changes is never announced again by it.
    auto *settled = new QTimer(box);
    settled->setObjectName(QStringLiteral("floodSettled"));
    settled->setSingleShot(true);
    settled->setInterval(kFloodSettledMs);
    // The box is the connection's context, so the call cannot outlive the box.
    QObject::connect(settled, &QTimer::timeout, box, [box] { announceAgain(box); });
    return box;
}

QWidget *showWatchTrouble(const QString &folder, const QString &reason)
{
    // Its object name "watchTrouble" is shared with the several-folder box of showWatchTroubles.
    return showSummaryBox(
        QStringLiteral("watchTrouble"), QMessageBox::Warning,
        QStringLiteral("The watched folder %1 cannot be read: %2.\n\nMailwick tries it again each "
                       "minute; mail that arrives there meanwhile is announced once it can be read.")
            .arg(QDir::toNativeSeparators(folder), reason),
        false);
}

QWidget *showKeepTrouble(const QString &folder, const QString &reason)
{
    // A name of its own, "watchKeepTrouble", apart from the unreadable-folder warnings.
    return showSummaryBox(
        QStringLiteral("watchKeepTrouble"), QMessageBox::Warning,
        QStringLiteral("New mail waits in the watched folders: the messages folder %1 cannot take it: %2.\n\n"
                       "Mailwick tries again each minute and announces the messages once they are kept.")
            .arg(QDir::toNativeSeparators(folder), reason),
        false);
}

QString watchTroublesText(const QList<WatchTrouble> &troubles)
{
    QStringList lines;
    for (const WatchTrouble &trouble : troubles)
        lines.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(trouble.folder), trouble.reason));
    // The count first, then one "folder: reason" line each through listed.
    return QStringLiteral("%1 watched folders cannot be read:%2\n\nMailwick tries them again each minute; mail "
                          "that arrives there meanwhile is announced once it can be read.")
        .arg(troubles.size())
        .arg(listed(lines));
}

QWidget *showWatchTroubles(const QList<WatchTrouble> &troubles)
{
    if (troubles.isEmpty())
        return nullptr;
    // One trouble gets the single-folder wording rather than a list of one.
    if (troubles.size() == 1)
        return showWatchTrouble(troubles.first().folder, troubles.first().reason);
    return showSummaryBox(QStringLiteral("watchTrouble"), QMessageBox::Warning, watchTroublesText(troubles), false);
}

QString watchRefusalsText(const QStringList &refused, qsizetype beyondLimit, qsizetype limit)
{
    QString text;
    // Limit 10 and beyondLimit 3 read "has 13 entries: the first 10 are watched, the other 3 are
    // not."
    if (beyondLimit > 0)
        text = QStringLiteral("The list of watched folders has %1 entries: the first %2 are watched, "
                              "the other %3 are not.")
                   .arg(limit + beyondLimit)
                   .arg(limit)
                   .arg(beyondLimit);
    if (!refused.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        // Singular or plural lead by the count of refused entries, then the entries as listed
        // shows them.
        text += (refused.size() == 1 ? QStringLiteral("This entry of the watched folders is not watched:")
                                     : QStringLiteral("These entries of the watched folders are not watched:"))
                + listed(refused);
    }
    // The pointer to the options closes every text, whichever parts came before it.
    return text + QStringLiteral("\n\nPut the list right in the options (Watched Mail Folders).");
}

QWidget *showWatchRefusals(const QStringList &refused, qsizetype beyondLimit, qsizetype limit)
{
    return showSummaryBox(QStringLiteral("watchRefused"), QMessageBox::Warning,
                          watchRefusalsText(refused, beyondLimit, limit), false);
}

} // namespace mailwick
