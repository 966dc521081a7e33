#pragma once

class QWidget;

namespace mailwick {

// The one notification at the end of a quiet time: how many messages arrived meanwhile, and
// the report a click away. Shown on top without taking the focus; closes on either button.
QWidget *showQuietSummary(int count);

} // namespace mailwick
