#include "WatchSummary.h"

#include "windows/SummaryBox.h"

#include <QApplication>
#include <QDir>

namespace mailwick {

namespace {

constexpr const char *kCountProperty = "watchCount";
constexpr const char *kFolderProperty = "watchFolder";

// A box lists this many and counts the rest.
constexpr qsizetype kListedLines = 12;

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
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("watchSummary")
            && window->property(kFolderProperty).toString() == folder && window->isVisible())
            return qobject_cast<QMessageBox *>(window);
    }
    return nullptr;
}

} // namespace

QString watchSummaryText(int count, const QString &folder)
{
    const QString where = QDir::toNativeSeparators(folder);
    return count == 1 ? QStringLiteral("1 new message in %1").arg(where)
                      : QStringLiteral("%1 new messages in %2").arg(count).arg(where);
}

QWidget *showWatchSummary(int count, const QString &folder)
{
    if (QMessageBox *open = openSummary(folder)) {
        const int total = open->property(kCountProperty).toInt() + count;
        open->setProperty(kCountProperty, total);
        setSummaryText(open, watchSummaryText(total, folder));
        return open;
    }
    QMessageBox *box = showSummaryBox(QStringLiteral("watchSummary"), QMessageBox::Information,
                                      watchSummaryText(count, folder), true);
    box->setProperty(kCountProperty, count);
    box->setProperty(kFolderProperty, folder);
    return box;
}

QWidget *showWatchTrouble(const QString &folder, const QString &reason)
{
    return showSummaryBox(
        QStringLiteral("watchTrouble"), QMessageBox::Warning,
        QStringLiteral("The watched folder %1 cannot be read: %2.\n\nMailwick tries it again each "
                       "minute; mail that arrives there meanwhile is announced once it can be read.")
            .arg(QDir::toNativeSeparators(folder), reason),
        false);
}

QString watchTroublesText(const QList<WatchTrouble> &troubles)
{
    QStringList lines;
    for (const WatchTrouble &trouble : troubles)
        lines.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(trouble.folder), trouble.reason));
    return QStringLiteral("%1 watched folders cannot be read:%2\n\nMailwick tries them again each minute; mail "
                          "that arrives there meanwhile is announced once it can be read.")
        .arg(troubles.size())
        .arg(listed(lines));
}

QWidget *showWatchTroubles(const QList<WatchTrouble> &troubles)
{
    if (troubles.isEmpty())
        return nullptr;
    if (troubles.size() == 1)
        return showWatchTrouble(troubles.first().folder, troubles.first().reason);
    return showSummaryBox(QStringLiteral("watchTrouble"), QMessageBox::Warning, watchTroublesText(troubles), false);
}

QString watchRefusalsText(const QStringList &refused, qsizetype beyondLimit, qsizetype limit)
{
    QString text;
    if (beyondLimit > 0)
        text = QStringLiteral("The list of watched folders has %1 entries: the first %2 are watched, "
                              "the other %3 are not.")
                   .arg(limit + beyondLimit)
                   .arg(limit)
                   .arg(beyondLimit);
    if (!refused.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += (refused.size() == 1 ? QStringLiteral("This entry of the watched folders is not watched:")
                                     : QStringLiteral("These entries of the watched folders are not watched:"))
                + listed(refused);
    }
    return text + QStringLiteral("\n\nPut the list right in the options (Watched Mail Folders).");
}

QWidget *showWatchRefusals(const QStringList &refused, qsizetype beyondLimit, qsizetype limit)
{
    return showSummaryBox(QStringLiteral("watchRefused"), QMessageBox::Warning,
                          watchRefusalsText(refused, beyondLimit, limit), false);
}

} // namespace mailwick
