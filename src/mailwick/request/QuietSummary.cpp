/*
 * Shows the end-of-quiet summary box, and ends a quiet time, reporting whether the settings were
 * written and any box opened.
 */
#include "QuietSummary.h"

#include "QuietTime.h"
#include "windows/SummaryBox.h"

namespace mailwick {

QWidget *showQuietSummary(int count, int reminders)
{
    return showSummaryBox(QStringLiteral("quietSummary"), QMessageBox::Information,
                          quietSummaryText(count, reminders), true);
}

Resumed resumeFromQuiet()
{
    const QuietEnd end = endQuietTime();
    if (!end.written)
        return {false, nullptr};
    // No quiet time, or one that brought nothing: the write counts as done, with no box.
    if (!end.ended || !quietTimeBroughtSomething(*end.ended))
        return {};
    return {true, showQuietSummary(end.ended->messages, end.ended->reminders)};
}

} // namespace mailwick
