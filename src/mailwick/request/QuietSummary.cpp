#include "QuietSummary.h"

#include "QuietTime.h"
#include "windows/Accessibility.h"
#include "windows/ProcessLife.h"
#include "windows/WindowOpeners.h"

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
    box->show();
    announce(box, box->text());
    return box;
}

QWidget *resumeFromQuiet()
{
    const std::optional<QuietEnding> ended = endQuietTimeCounted();
    if (!ended)
        return nullptr;
    return showQuietSummary(ended->count, ended->reminders);
}

} // namespace mailwick
