#pragma once

class QString;
class QWidget;

namespace mailwick {

// A new alarm editor for the message file, not shown yet. It carries the message path as its
// window tag, so dismissing the message in the report closes the editor with its dialog.
QWidget *createAlarmEditor(const QString &messagePath, QWidget *dialog);

// Start-up: lets the notification windows open alarm editors.
void installReminders();

} // namespace mailwick
