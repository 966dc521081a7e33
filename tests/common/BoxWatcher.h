#pragma once

// The message boxes that a nested loop shows while a test waits: each is read and closed.

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

namespace mailwick::test {

class BoxWatcher : public QObject {
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    QList<Seen> seen;

    BoxWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen.append({box->windowTitle(), box->text(), box->icon()});
                box->accept();
            }
        });
        m_timer.start(50);
    }

    // The text of the first box seen; empty when none was.
    QString firstText() const { return seen.isEmpty() ? QString() : seen.first().text; }

private:
    QTimer m_timer;
};

} // namespace mailwick::test
