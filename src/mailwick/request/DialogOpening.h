#pragma once

// The two dialogs made from a gathered request: what each shows is read before the window is
// taken, then it is placed among the boxes on the display and shown.

#include "Request.h"
#include "records/Clock.h"
#include "settings/SettingsStore.h"

#include <functional>

class QWidget;

namespace mailwick {

// whole: the fields before their 40-character cut. The message file is taken over into the
// messages folder once the dialog has first been painted (the copy and its syncs wait for the
// disk, the picture need not), or when it closes or is hidden before that, then held runs;
// closing deletes it only for a reason that deletes (CloseReason.h).
QWidget *openModernDialog(Request request, const RequestFields &whole, const SettingsSnapshot &settings,
                          const Clock &clock, std::function<void()> held = {});
QWidget *openClassicDialog(const Request &request, const SettingsSnapshot &settings);

// Mark as Read for the request's message where it lives, when its origin can be marked; else
// nothing, and the dialog does not offer it.
std::function<bool(QString *problem)> markReadFor(const Request &request);

} // namespace mailwick
