/*
 * A QLabel that paints a small picture itself and acts as a button. Pointer moves show the hover
 * picture, a press shows the pressed one, and a release after that press shows the normal one and
 * emits released. showPicture reloads the picture from its resource path on each state change, and
 * m_style decides which set of pictures is used. placePicture puts the widget's target area around
 * the layout's picture rectangle, and paintEvent draws the picture back at that rectangle.
 */
#include "PictureButton.h"

#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

namespace mailwick {

PictureButton::PictureButton(const QString &word, QWidget *parent)
    : QLabel(parent)
    , m_word(word)
{
    // Tracking delivers moves with no button held, so hovering alone switches to the hover
    // picture.
    setMouseTracking(true);
}

void PictureButton::showPicture(ButtonState state)
{
    m_state = state;
    // A path with no resource gives a null image, which paintEvent then skips.
    m_picture = QImage(buttonPicture(m_word, state, m_style));
    update();
}

QImage PictureButton::drawnPicture() const
{
    if (isEnabled() || m_picture.isNull())
        return m_picture;
    // Greyed as the desktop's style greys a disabled icon (pixel by pixel, so it stays sharp),
    // so that it does not pass for a button that works.
    QStyleOption option;
    option.initFrom(this);
    return style()
        ->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(m_picture), &option)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void PictureButton::placePicture(const QRect &pictureRect)
{
    m_pictureRect = pictureRect;
    // Example: a 7-pixel picture gives a margin of (15 - 7) / 2 = 4, so the widget is 15 by 15
    // with the picture at its centre.
    const int margin = (kTargetSize - pictureRect.width()) / 2;
    setGeometry(pictureRect.x() - margin, pictureRect.y() - margin,
                pictureRect.width() + 2 * margin, pictureRect.height() + 2 * margin);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // Scaled by whole or rounded device pixels without smoothing: a small picture stays sharp.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The picture rectangle is in the parent's coordinates; subtracting the widget's position
    // gives the painter's.
    const QPoint at = m_pictureRect.topLeft() - pos();
    // Example: 7 pixels at ratio 1.5 gives lround(10.5) = 11 device pixels. The max keeps at least
    // one pixel at tiny sizes.
    const int width = std::max(1, int(std::lround(m_pictureRect.width() * ratio)));
    const int height = std::max(1, int(std::lround(m_pictureRect.height() * ratio)));
    QImage scaled = drawnPicture().scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(ratio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(at, scaled);
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
    // While pressed the pressed picture stays, and a hover picture is not loaded again once shown.
    if (!m_pressed && m_state != ButtonState::Over)
        showPicture(ButtonState::Over);
    event->accept();
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    showPicture(ButtonState::Pressed);
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release with no press recorded on this button emits nothing.
    if (!m_pressed)
        return;
    m_pressed = false;
    showPicture(ButtonState::Normal);
    emit released();
}

} // namespace mailwick
