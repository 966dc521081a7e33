/*
 * Lays out and draws the speech balloon window. say() measures the wrapped words and places the
 * balloon above the character, or below when it would cross the screen's top. It clamps the
 * balloon horizontally to the screen, records the box and tail, and masks the window to outline().
 * paintEvent draws the same outline and the words.
 */
#include "SpeechBalloon.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace mailwick::agent {

namespace {

constexpr int kMaxTextWidth = 240;
constexpr int kPadding = 10;
constexpr int kTail = 14;
constexpr int kRadius = 10;
const QColor kPaper(255, 255, 225);

} // namespace

SpeechBalloon::SpeechBalloon()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("SpeechBalloon"));
    setWindowTitle(QStringLiteral("Mailwick character balloon"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.1);
    setFont(f);
}

void SpeechBalloon::say(const QString &words, const QRect &character, const QRect &screen)
{
    m_words = words;
    const QFontMetrics metrics(font());
    const QRect text = metrics.boundingRect(QRect(0, 0, kMaxTextWidth, 10000),
                                            Qt::TextWordWrap | Qt::AlignLeft, words);
    // The text width is at least 40 pixels. Example: a 15-pixel word gives a 60-pixel box.
    const QSize box(qMax(text.width(), 40) + 2 * kPadding, text.height() + 2 * kPadding);
    const QSize whole(box.width() + 1, box.height() + kTail + 1);

    // Above the character's head, its tail pointing down; below it when there is no room.
    int x = character.center().x() - whole.width() / 2;
    // The +4 lets the tail's tip reach 4 pixels into the character's rectangle.
    int y = character.top() - whole.height() + 4;
    m_tailDown = true;
    if (screen.isValid() && y < screen.top()) {
        y = character.bottom() - 4;
        m_tailDown = false;
    }
    if (screen.isValid())
        x = qBound(screen.left(), x, qMax(screen.left(), screen.right() + 1 - whole.width()));
    m_box = QRect(QPoint(0, m_tailDown ? 0 : kTail), box);
    // Keeps the tail clear of the rounded corners. Example: a 120-pixel box allows 24 to 96.
    m_tailX = qBound(kRadius + kTail, character.center().x() - x, box.width() - kRadius - kTail);

    setGeometry(x, y, whole.width(), whole.height());
    QBitmap shape(whole);
    shape.fill(Qt::color0);
    {
        QPainter p(&shape);
        p.setPen(Qt::color1);
        p.setBrush(Qt::color1);
        p.drawPath(outline());
    }
    setMask(shape);
    update();
    if (!isVisible())
        show();
}

QPainterPath SpeechBalloon::outline() const
{
    QPainterPath box;
    box.addRoundedRect(m_box, kRadius, kRadius);
    QPainterPath tail;
    const int edge = m_tailDown ? m_box.bottom() : m_box.top();
    const int tip = m_tailDown ? edge + kTail : edge - kTail;
    // The base runs 7 pixels either side of m_tailX, while the tip lies 14 to its left, so the
    // tail slants.
    tail.moveTo(m_tailX - kTail / 2, edge);
    tail.lineTo(m_tailX - kTail, tip);
    tail.lineTo(m_tailX + kTail / 2, edge);
    tail.closeSubpath();
    // Uniting the two paths leaves no line between the box and its tail.
    return box.united(tail);
}

void SpeechBalloon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Without antialiasing, the drawn edge matches the 1-bit window mask.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kPaper);
    p.drawPath(outline());
    p.setPen(Qt::black);
    // Plain text: a subject or a name is never read as markup.
    p.drawText(m_box.adjusted(kPadding, kPadding, -kPadding, -kPadding),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_words);
}

} // namespace mailwick::agent
