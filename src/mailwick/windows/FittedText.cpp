/*
 * Cuts text to a pixel width with a trailing ellipsis and shows it on a label, keeping the whole
 * text as its accessible name and, when cut, tool tip.
 */
#include "FittedText.h"

#include <QFontMetrics>
#include <QLabel>

namespace mailwick {

QString fittedText(const QFontMetrics &metrics, const QString &text, int width)
{
    return metrics.elidedText(text, Qt::ElideRight, width);
}

bool showFitted(QLabel *label, const QString &text, int width)
{
    return showFitted(label, text, text, width);
}

bool showFitted(QLabel *label, const QString &shown, const QString &whole, int width)
{
    const QString fitted = fittedText(label->fontMetrics(), shown, width);
    label->setText(fitted);
    label->setAccessibleName(whole);
    // Compared with whole, not shown, so an already shortened text counts as cut even when it
    // fits.
    const bool cut = fitted != whole;
    label->setToolTip(cut ? whole : QString());
    return cut;
}

} // namespace mailwick
