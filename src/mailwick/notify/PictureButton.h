#pragma once

#include "ModernOpening.h"

#include <QImage>
#include <QLabel>
#include <QRect>
#include <QString>

namespace mailwick {

// One of the dialog's seven 7 by 7 picture buttons: its picture follows the pointer, and its
// action runs when the mouse button is let go after a press on it.
//
// The picture keeps its place and size in the layout; the button around it is larger, so the
// pointer finds it, and the picture is drawn pixel for pixel at any device pixel ratio, each
// of its pixels a block of whole device pixels, never a blur.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    // The side of the pointer's target, in pixels: as much as the 16-pixel spacing of the
    // buttons leaves without two targets overlapping.
    static constexpr int kTargetSize = 15;

    PictureButton(const QString &word, QWidget *parent);

    QString word() const { return m_word; }
    void setWindowStyle(ModernStyle style) { m_style = style; }
    ModernStyle windowStyle() const { return m_style; }
    void showPicture(ButtonState state);
    ButtonState pictureState() const { return m_state; }
    const QImage &picture() const { return m_picture; }
    // The picture as it is drawn now: greyed while the button is disabled.
    QImage drawnPicture() const;

    // Puts the picture at that rectangle of the parent; the button's target is centred on it.
    void placePicture(const QRect &pictureRect);
    // Where the picture is drawn, in the parent's coordinates.
    QRect pictureRect() const { return m_pictureRect; }

signals:
    void released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_word;
    ModernStyle m_style = ModernStyle::Beveled;
    ButtonState m_state = ButtonState::Normal;
    bool m_pressed = false;
    QImage m_picture;
    QRect m_pictureRect;
};

} // namespace mailwick
