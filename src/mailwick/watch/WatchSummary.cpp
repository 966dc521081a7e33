#include "WatchSummary.h"

#include "windows/Accessibility.h"
#include "windows/ProcessLife.h"
#include "windows/WindowOpeners.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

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

void showAlert(QMessageBox *box)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setModal(false);
    holdProcess(box);
    setAccessibleRole(box, QAccessible::AlertMessage);
    if (auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        setAccessibleRole(text, QAccessible::Notification);
        text->setAccessibleName(box->text());
    }
    box->show();
    announce(box, box->text());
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
        open->setText(watchSummaryText(total, folder));
        if (auto *text = open->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            text->setAccessibleName(open->text());
        return open;
    }
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Mailwick"),
                                watchSummaryText(count, folder), QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("watchSummary"));
    box->setProperty(kCountProperty, count);
    box->setProperty(kFolderProperty, folder);
    QPushButton *report = box->addButton(QStringLiteral("View &Report"), QMessageBox::ActionRole);
    // Escape and the window's close button close it too.
    box->setEscapeButton(box->addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole));
    QObject::connect(report, &QPushButton::clicked, [] {
        if (windowOpeners().report)
            windowOpeners().report();
    });
    showAlert(box);
    return box;
}

QWidget *showWatchTrouble(const QString &folder, const QString &reason)
{
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Mailwick"),
        QStringLiteral("The watched folder %1 cannot be read: %2.\n\nMailwick tries it again each "
                       "minute; mail that arrives there meanwhile is announced once it can be read.")
            .arg(QDir::toNativeSeparators(folder), reason),
        QMessageBox::Ok);
    box->setObjectName(QStringLiteral("watchTrouble"));
    showAlert(box);
    return box;
}

} // namespace mailwick
