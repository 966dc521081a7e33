/*
 * Builds the classic dialog's message text from its four fields, and lays out its label and OK
 * button in twips from the label's size.
 */
#include "ClassicText.h"

namespace mailwick {

QString classicInformation(const QString &od, const QString &za, const QString &predmet,
                           const QString &datum)
{
    QString text = QStringLiteral("You have new mail!\n\n");
    if (!od.isEmpty())
        text += QStringLiteral("From: ") + od + QLatin1Char('\n');
    if (!za.isEmpty())
        text += QStringLiteral("To: ") + za + QLatin1Char('\n');
    if (!predmet.isEmpty())
        text += QStringLiteral("Subject: ") + predmet + QLatin1Char('\n');
    if (!datum.isEmpty())
        text += QStringLiteral("Date: ") + datum;
    return text;
}

ClassicLayout classicLayout(int labelWidth, int labelHeight, int buttonWidth, int buttonHeight)
{
    ClassicLayout layout;
    layout.label = {kClassicLabelLeft, kClassicLabelTop, labelWidth, labelHeight};
    // Example: a 3000 by 1000 label gives a window 4280 wide and 2120 high. The default button
    // then sits at left 2140 - 607 = 1533 and top 2120 - 375 - 140 = 1605, using integer division.
    layout.windowWidth = kClassicLabelLeft + labelWidth + 440;
    layout.windowHeight = kClassicLabelTop + labelHeight + 1000;
    layout.button = {layout.windowWidth / 2 - buttonWidth / 2,
                     layout.windowHeight - buttonHeight - 140, buttonWidth, buttonHeight};
    return layout;
}

} // namespace mailwick
