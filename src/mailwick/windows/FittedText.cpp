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
    const QString shown = fittedText(label->fontMetrics(), text, width);
    label->setText(shown);
    label->setAccessibleName(text);
    const bool cut = shown != text;
    label->setToolTip(cut ? text : QString());
    return cut;
}

} // namespace mailwick
