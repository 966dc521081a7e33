#pragma once

// What the messages folder holds after the watch kept its copies: how many, and their subjects.

#include "TestEnvironment.h"
#include "records/Folders.h"

#include <QStringList>

namespace mailwick::test {

inline int keptCount()
{
    return int(filesIn(messagesFolder()).size());
}

// Sorted; a copy without a subject gives an empty one.
inline QStringList keptSubjects()
{
    QStringList found;
    for (const QString &name : filesIn(messagesFolder())) {
        const QByteArray text = contentOf(messagesFolder() + name);
        const qsizetype at = text.indexOf("\nSubject: ") + 10;
        found.append(at < 10 ? QString() : QString::fromUtf8(text.mid(at, text.indexOf('\n', at) - at)));
    }
    found.sort();
    return found;
}

} // namespace mailwick::test
