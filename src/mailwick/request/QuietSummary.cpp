#include "QuietSummary.h"

#include "QuietTime.h"
#include "windows/Accessibility.h"
#include "windows/ProcessLife.h"
#include "windows/WindowOpeners.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace mailwick {

QWidget *showQuietSummary(int count, int reminders)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Mailwick"),
                                quietSummaryText(count, reminders), QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("quietSummary"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setModal(false);
    QPushButton *report = box->addButton(QStringLiteral("View &Report"), QMessageBox::ActionRole);
    box->addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    QObject::connect(report, &QPushButton::clicked, [] {
        if (windowOpeners().report)
            windowOpeners().report();
    });
    holdProcess(box);
    setAccessibleRole(box, QAccessible::AlertMessage);
    // The alert does not take the focus; its text, a notification, is spoken as it shows.
    if (auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        setAccessibleRole(text, QAccessible::Notification);
        text->setAccessibleName(box->text());
    }
    box->show();
    announce(box, box->text());
    return box;
}

Resumed resumeFromQuiet()
{
    const QuietEnd end = endQuietTime();
    if (!end.written)
        return {false, nullptr};
    if (!end.ended || !quietTimeBroughtSomething(*end.ended))
        return {};
    return {true, showQuietSummary(end.ended->messages, end.ended->reminders)};
}

} // namespace mailwick
