#include "WatchSummary.h"

#include "windows/SummaryBox.h"

#include <QApplication>
#include <QDir>

namespace mailwick {

namespace {

constexpr const char *kCountProperty = "watchCount";
constexpr const char *kFolderProperty = "watchFolder";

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

QWidget *showKeepTrouble(const QString &folder, const QString &reason)
{
    return showSummaryBox(
        QStringLiteral("watchKeepTrouble"), QMessageBox::Warning,
        QStringLiteral("New mail waits in the watched folders: the messages folder %1 cannot take it: %2.\n\n"
                       "Mailwick tries again each minute and announces the messages once they are kept.")
            .arg(QDir::toNativeSeparators(folder), reason),
        false);
}

} // namespace mailwick
