#include "transparentF.h"

// Filling the modern dialog in from what it is given: texts, style, pictures, face.

#include "ModernLayout.h"
#include "WindowEffects.h"
#include "platform/WindowHook.h"
#include "platform/WindowTag.h"
#include "records/ArrivalTime.h"
#include "windows/Accessibility.h"
#include "windows/FittedText.h"

#include <QLocale>

namespace mailwick {

void transparentF::present(ModernView view)
{
    m_view = std::move(view);
    m_presented = true;
    // The title and tag by which other processes and the report find the dialog.
    setWindowTitle(QStringLiteral("E-Mailwick"));
    setWindowTag(this, m_view.messagePath);
    installHook(this);
    // A face is wider than the icon.
    layoutLabels(labelColumn(!m_view.face.isNull()));
    showFields();
    showBorderLines();
    applyStyle();
    showFace();
    m_hideP->setEnabled(!m_view.trayPlugin);
    m_animateP->setEnabled(m_view.animationOn && (m_view.animationPicture || !m_view.characterPath.isEmpty()));
}

void transparentF::messageMoved(const QString &path)
{
    m_view.messagePath = path;
    setWindowTag(this, path);
}

// Each line keeps to its column, cut by width; the subject, sized to its text for the link,
// never runs under the buttons. Whatever cut a line shows, its tool tip and a screen reader
// give the whole text.
void transparentF::showFields()
{
    const int columnWidth = m_senderL->width();
    showFitted(m_senderL, m_view.sender.shown, m_view.sender.whole, columnWidth);
    m_subjectCut = showFitted(m_subjectL, m_view.subject.shown, m_view.subject.whole, columnWidth);
    m_subjectL->adjustSize();
    m_subjectL->resize(qMin(m_subjectL->width(), columnWidth), twipsToPixels(kLabelHeight));
    showFitted(m_recipientsL, m_view.recipients.shown, m_view.recipients.whole, columnWidth);
    // Named before it shows, so that its showing says it, the focus staying where it is.
    setAccessibleDescription(QStringLiteral("To %1").arg(m_view.recipients.whole));
    announce(this, QStringLiteral("New mail from %1: %2").arg(m_view.sender.whole, m_view.subject.whole));
}

// The border lines along the four edges, 20 twips in at the right and the foot.
void transparentF::showBorderLines()
{
    const int w = kModernWidthTwips;
    const int h = kModernHeightTwips;
    m_lines[0]->setGeometry(0, 0, 1, height());
    m_lines[1]->setGeometry(twipsToPixels(w - 20), 0, 1, height());
    m_lines[2]->setGeometry(0, 0, width(), 1);
    m_lines[3]->setGeometry(0, twipsToPixels(h - 20), width(), 1);
    for (QWidget *line : m_lines)
        line->setVisible(m_view.border);
}

// Style, picture, tool tips and button pictures.
void transparentF::applyStyle()
{
    const bool beveled = m_view.style == ModernStyle::Beveled;
    if (beveled)
        m_colorsP->setEnabled(false);
    else if (m_view.background.isValid())
        m_background = m_view.background;
    m_slikaI->setPixmap(m_view.picture);
    m_closeP->setToolTip(QStringLiteral("Close / Dismiss"));
    m_hideP->setToolTip(QStringLiteral("Hide / Add to Report"));
    m_reportP->setToolTip(QStringLiteral("View Report"));
    m_taskP->setToolTip(QStringLiteral("4 tasks scheduler"));
    m_optionsP->setToolTip(QStringLiteral("Options"));
    m_colorsP->setToolTip(QStringLiteral("Flower-Power"));
    m_animateP->setToolTip(QStringLiteral("Animate!"));
    for (PictureButton *button : m_buttons) {
        button->setWindowStyle(m_view.style);
        button->showPicture(ButtonState::Normal);
    }
}

// The sender's face, framed, where the picture stands.
void transparentF::showFace()
{
    if (m_view.face.isNull())
        return;
    m_slikaI->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_slikaI->setLineWidth(1);
    m_slikaI->setPixmap(m_view.face);
    const QSize size = m_view.face.size();
    m_slikaI->setGeometry(twipsToPixels(40), twipsToPixels(200), size.width() + 2, size.height() + 2);
}

void transparentF::layoutLabels(const LabelColumn &column)
{
    const int tops[3] = {kLabelTops[0], kLabelTops[1], kLabelTops[2]};
    QLabel *labels[3] = {m_senderL, m_subjectL, m_recipientsL};
    for (int i = 0; i < 3; ++i)
        labels[i]->setGeometry(pixels({column.left, tops[i], column.width, kLabelHeight}));
}

// Tool tips of the moment it shows.
void transparentF::showToolTips()
{
    m_subjectL->setToolTip(m_subjectCut ? QStringLiteral("You've got mail!\n") + m_view.subject.whole
                                        : QStringLiteral("You've got mail!"));
    const QDateTime now = m_view.arrival;
    const QLocale locale = QLocale::system();
    m_slikaI->setToolTip(QStringLiteral("Arrival Time: ") + locale.toString(now.date(), QLocale::ShortFormat)
                         + QLatin1Char(' ') + locale.toString(now.time(), longTimeFormatWithoutZone()));
}

} // namespace mailwick
