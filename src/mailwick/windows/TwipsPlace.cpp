/*
 * Keeps a window's place in twips beside the widget. placeAt stores the twips and moves the window
 * by their pixels. left and top return the stored twips only while these still convert to the
 * window's current pixel position. moveBy steps from those values, and altArrowStep gives the step
 * that an Alt-arrow key asks for.
 */
#include "TwipsPlace.h"

#include "Twips.h"

#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace mailwick {

void TwipsPlace::placeAt(int left, int top)
{
    m_left = left;
    m_top = top;
    placeWindow(m_window, QPoint(twipsToPixels(left), twipsToPixels(top)));
}

namespace {

void keepPositionHint(QWidget *window)
{
    // The window's own geometry, set again, marks its place as chosen by the program.
    if (QWindow *handle = window->isWindow() ? window->windowHandle() : nullptr)
        handle->setPosition(window->geometry().topLeft());
}

} // namespace

void placeWindow(QWidget *window, const QPoint &pixels)
{
    window->move(pixels);
    keepPositionHint(window);
}

void placeWindow(QWidget *window, const QRect &pixels)
{
    window->setGeometry(pixels);
    keepPositionHint(window);
}

void TwipsPlace::moveBy(int dx, int dy)
{
    placeAt(left() + dx, top() + dy);
}

int TwipsPlace::left() const
{
    // If the user or the window manager moved the window, its x no longer matches the stored
    // twips, so that pixel x is converted back and taken up instead.
    return twipsToPixels(m_left) == m_window->x() ? m_left : pixelsToTwips(m_window->x());
}

int TwipsPlace::top() const
{
    return twipsToPixels(m_top) == m_window->y() ? m_top : pixelsToTwips(m_window->y());
}

std::optional<QPoint> altArrowStep(const QKeyEvent *event, int step)
{
    if (!(event->modifiers() & Qt::AltModifier))
        return std::nullopt;
    switch (event->key()) {
    // Screen y grows downward, so Up is a negative y step and Down a positive one.
    case Qt::Key_Left: return QPoint(-step, 0);
    case Qt::Key_Right: return QPoint(step, 0);
    case Qt::Key_Up: return QPoint(0, -step);
    case Qt::Key_Down: return QPoint(0, step);
    default: return std::nullopt;
    }
}

} // namespace mailwick
