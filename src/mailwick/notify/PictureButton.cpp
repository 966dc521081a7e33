#include "PictureButton.h"

#include <QMouseEvent>
#include <QPixmap>

namespace mailwick {

PictureButton::PictureButton(const QString &word, QWidget *parent)
    : QLabel(parent)
    , m_word(word)
{
    setMouseTracking(true);
}

void PictureButton::showPicture(ButtonState state)
{
    m_state = state;
    setPixmap(QPixmap(buttonPicture(m_word, state, m_style)));
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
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
    if (!m_pressed)
        return;
    m_pressed = false;
    showPicture(ButtonState::Normal);
    emit released();
}

} // namespace mailwick
