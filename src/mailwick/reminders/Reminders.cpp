#include "Reminders.h"

#include "platform/WindowTag.h"
#include "scheduleF.h"
#include "windows/WindowOpeners.h"

namespace mailwick {

QWidget *createAlarmEditor(const QString &messagePath, QWidget *dialog)
{
    Q_UNUSED(dialog); // the dialog places and shows the editor itself
    auto *editor = new scheduleF(messagePath);
    setWindowTag(editor, messagePath);
    return editor;
}

void installReminders()
{
    windowOpeners().alarmEditor = createAlarmEditor;
}

} // namespace mailwick
