#pragma once

// The two dialogs made from a gathered request: what each shows is read before the window is
// taken, then it is placed among the boxes on the display and shown.

#include "Request.h"
#include "records/Clock.h"
#include "settings/SettingsStore.h"

class QWidget;

namespace mailwick {

// whole: the fields before their 40-character cut. The message file is taken over into the
// messages folder as soon as the dialog is on the screen; closing deletes it only for a
// reason that deletes (CloseReason.h).
QWidget *openModernDialog(Request request, const RequestFields &whole, const SettingsSnapshot &settings,
                          const Clock &clock);
QWidget *openClassicDialog(const Request &request, const SettingsSnapshot &settings);

} // namespace mailwick
