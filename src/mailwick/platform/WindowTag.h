#pragma once

// The per-window text in which a notification dialog keeps its message file path; the report
// window closes every window whose tag equals a dismissed message's path.

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace mailwick {

inline void setWindowTag(QWidget *window, const QString &tag)
{
    window->setProperty("tag", tag);
}

inline QString windowTag(const QWidget *window)
{
    return window->property("tag").toString();
}

} // namespace mailwick
