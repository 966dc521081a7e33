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
// release (the window recolours its caption); moved() after the window has moved. Every window
// that can be dragged goes through this one class.
class CaptionDrag : public QObject {
    Q_OBJECT
public:
    enum class Press { AnyButton, LeftButton };
    CaptionDrag(QWidget *window, Press press, std::function<void(bool)> pressed,
                std::function<void()> moved);
    void addHandle(QWidget *handle);

    // A window that keeps its place in twips moves itself: moveBy gets the distance from the
    // press point in pixels (the window took its start at pressed(true)). Unset: the window
    // moves by that distance from where it stood at the press.
    void setMoveBy(std::function<void(QPoint)> moveBy) { m_moveBy = std::move(moveBy); }
    // While this answers false the window stays where it is (a maximized window).
    void setMovable(std::function<bool()> movable) { m_movable = std::move(movable); }
    // Releases go on to the handle too (a click on a handle that did not move means something).
    void passReleases(bool pass) { m_passReleases = pass; }

    // Whether the pointer moved the window since the last press: a release then ends a drag,
    // not a click.
    bool dragged() const { return m_dragged; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Press m_press;
    std::function<void(bool)> m_pressed;
    std::function<void()> m_moved;
    std::function<void(QPoint)> m_moveBy;
    std::function<bool()> m_movable;
    QPoint m_pressGlobal;
    QPoint m_pressWindow;
    bool m_dragging = false;
    bool m_dragged = false;
    bool m_passReleases = false;
};

// A label that acts as a close box: a press gives it a single-line border, a release over it
// removes the border and closes the window (a release elsewhere only removes the border).
void makeCloseBox(QLabel *label, QWidget *window);

} // namespace mailwick
