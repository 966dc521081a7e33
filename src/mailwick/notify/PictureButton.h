#pragma once

#include "ModernOpening.h"

#include <QLabel>
#include <QString>

namespace mailwick {

// One of the dialog's seven 7 by 7 picture buttons: its picture follows the pointer, and its
// action runs when the mouse button is let go after a press on it.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    PictureButton(const QString &word, QWidget *parent);

    QString word() const { return m_word; }
    void setWindowStyle(qint16 style) { m_style = style; }
    void showPicture(ButtonState state);
    ButtonState pictureState() const { return m_state; }

signals:
    void released();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_word;
    qint16 m_style = 1;
    ButtonState m_state = ButtonState::Normal;
    bool m_pressed = false;
};

} // namespace mailwick
