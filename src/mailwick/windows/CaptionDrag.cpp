/*
 * Moves a borderless window by dragging its handles, and turns a label into a close box.
 * CaptionDrag filters mouse events on each handle. A press records the global pointer point and
 * the window's position. Each move shifts the window by the offset from that point, or hands the
 * offset to moveBy. A release ends the drag, and pressed(true) and pressed(false) bracket it.
 * CloseBox filters the label's own press and release, and makeCloseBox also gives the label a
 * press action for screen readers.
 */
#include "CaptionDrag.h"

#include "Accessibility.h"

#include <QPointer>

#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace mailwick {

CaptionDrag::CaptionDrag(QWidget *window, Press press, std::function<void(bool)> pressed,
                         std::function<void()> moved)
    : QObject(window), m_window(window), m_press(press), m_pressed(std::move(pressed)),
      m_moved(std::move(moved))
{
}

void CaptionDrag::addHandle(QWidget *handle)
{
    handle->installEventFilter(this);
}

bool CaptionDrag::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // With AnyButton any button starts a drag, but moves only act while the left button is
        // held.
        if (m_press == Press::LeftButton && mouse->button() != Qt::LeftButton)
            return false;
        // Global points: the handle moves with the window while it is dragged.
        m_pressGlobal = mouse->globalPosition().toPoint();
        m_pressWindow = m_window->pos();
        m_dragging = true;
        m_dragged = false;
        if (m_pressed)
            m_pressed(true);
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_dragging || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint offset = mouse->globalPosition().toPoint() - m_pressGlobal;
        // A zero offset or an unmovable window still consumes the move but leaves m_dragged false,
        // so the release counts as a click. Press at (100,50) with the window at (200,300), move
        // to (110,45): offset (10,-5), window to (210,295).
        if (offset.isNull() || (m_movable && !m_movable()))
            return true;
        m_dragged = true;
        if (m_moveBy)
            m_moveBy(offset);
        else
            m_window->move(m_pressWindow + offset);
        if (m_moved)
            m_moved();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release without a started drag, such as after a press rejected above, is not consumed.
        if (!m_dragging || (m_press == Press::LeftButton && mouse->button() != Qt::LeftButton))
            return false;
        m_dragging = false;
        if (m_pressed)
            m_pressed(false);
        // By default the release is consumed with the press, so the handle sees neither.
        return !m_passReleases;
    }
    default:
        return false;
    }
}

namespace {

class CloseBox : public QObject {
public:
    CloseBox(QLabel *label, QWidget *window)
        : QObject(label), m_label(label), m_window(window)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            m_label->setFrameStyle(QFrame::Box | QFrame::Plain);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_label->setFrameStyle(QFrame::NoFrame);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The position is label-local, so rect() tells whether the release landed on the
            // label.
            if (m_label->rect().contains(mouse->position().toPoint()))
                m_window->close();
            return true;
        }
        return false;
    }

private:
    QLabel *m_label;
    QWidget *m_window;
};

} // namespace

void makeCloseBox(QLabel *label, QWidget *window)
{
    // Parented to the label, the filter is deleted with it.
    new CloseBox(label, window);
    // The QPointer makes the action do nothing once the window is gone.
    makePressable(label, [window = QPointer<QWidget>(window)] {
        if (window)
            window->close();
    });
}

} // namespace mailwick
