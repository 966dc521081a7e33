#include "SummaryBox.h"

#include "Accessibility.h"
#include "ProcessLife.h"
#include "WindowOpeners.h"

#include <QLabel>
#include <QPushButton>

namespace mailwick {

namespace {

QLabel *textLabel(QMessageBox *box)
{
    return box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
}

std::function<void(QWidget *)> &placer()
{
    static std::function<void(QWidget *)> place;
    return place;
}

} // namespace

void setSummaryBoxPlacer(std::function<void(QWidget *)> place)
{
    placer() = std::move(place);
}

QMessageBox *showSummaryBox(const QString &objectName, QMessageBox::Icon icon, const QString &text,
                            bool viewReport)
{
    auto *box = new QMessageBox(icon, QStringLiteral("Mailwick"), text, QMessageBox::NoButton);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setModal(false);
    if (viewReport) {
        QPushButton *report = box->addButton(QStringLiteral("View &Report"), QMessageBox::ActionRole);
        QObject::connect(report, &QPushButton::clicked, [] {
            if (windowOpeners().report)
                windowOpeners().report();
        });
    }
    // With two buttons a box has no escape button of its own: Escape and the close button
    // would do nothing.
    box->setEscapeButton(box->addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole));
    holdProcess(box);
    // The alert does not take the focus; its text, a notification, is spoken as it shows.
    setAccessibleRole(box, QAccessible::AlertMessage);
    if (QLabel *label = textLabel(box)) {
        setAccessibleRole(label, QAccessible::Notification);
        label->setAccessibleName(text);
    }
    announce(box, text);
    box->show();
    // Its size is known once shown.
    if (placer())
        placer()(box);
    return box;
}

void setSummaryText(QMessageBox *box, const QString &text)
{
    box->setText(text);
    box->setAccessibleName(text);
    if (QLabel *label = textLabel(box))
        label->setAccessibleName(text);
}

} // namespace mailwick
