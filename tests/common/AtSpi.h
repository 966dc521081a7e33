#pragma once

// Reading a program's windows from outside, over the accessibility bus, as a screen reader
// does (common/atspi-read does the reading).

#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

namespace mailwick::test {

struct AccessibleNode {
    int depth = 0;
    QString role, name, description, actions, states;
    QStringList labelledBy; // the names of the labels that name it
};

// python3 with the AT-SPI bindings and the accessibility bus launcher are there.
bool atspiAvailable();
// The environment that makes a Qt program talk to the accessibility bus.
QProcessEnvironment accessibleEnvironment();
QString atspiReader();

QList<AccessibleNode> accessibleTree(qint64 pid);
// Waits until the program's tree holds an object of that name; the last tree read.
QList<AccessibleNode> waitForAccessibleName(qint64 pid, const QString &name);
const AccessibleNode *findAccessible(const QList<AccessibleNode> &nodes, const QString &name);
// Where the first object of that name stands on the screen; empty when there is none.
QRect accessibleRect(qint64 pid, const QString &name);
// Runs the first action (Press) of the first object of that name; false when there is none.
bool pressAccessible(qint64 pid, const QString &name);

} // namespace mailwick::test
