#pragma once

// The drag handles and the close box of the small borderless windows, which draw their own
// caption bar.

#include <QObject>
#include <QPoint>

#include <functional>

class QLabel;
class QWidget;

namespace mailwick {

// Moving with the left button held after a press on a handle moves the handle's window by
// the distance from the press point. pressed(true) runs at a press, pressed(false) at the
// release (the window recolours its caption); moved() after the window has moved.
class CaptionDrag : public QObject {
    Q_OBJECT
public:
    enum class Press { AnyButton, LeftButton };
    CaptionDrag(QWidget *window, Press press, std::function<void(bool)> pressed,
                std::function<void()> moved);
    void addHandle(QWidget *handle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Press m_press;
    std::function<void(bool)> m_pressed;
    std::function<void()> m_moved;
    QPoint m_pressGlobal;
    QPoint m_pressWindow;
    bool m_dragging = false;
};

// A label that acts as a close box: a press gives it a single-line border, a release over it
// removes the border and closes the window (a release elsewhere only removes the border).
void makeCloseBox(QLabel *label, QWidget *window);

} // namespace mailwick
