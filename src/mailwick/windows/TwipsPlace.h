#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class QKeyEvent;
class QWidget;

namespace mailwick {

// A window's place kept in twips, so that steps of a few twips add up exactly instead of being
// lost to rounding; a place the user or the window manager changed since is taken up first.
class TwipsPlace {
public:
    explicit TwipsPlace(QWidget *window) : m_window(window) {}

    void placeAt(int left, int top);
    void moveBy(int dx, int dy);
    int left() const;
    int top() const;

private:
    QWidget *m_window;
    int m_left = 0;
    int m_top = 0;
};

// Moves a top-level window to a place in pixels (its inner area, without a frame), so that
// the window manager keeps it there. A window already created at that very place would
// otherwise carry no position hint, and the window manager would choose its place.
void placeWindow(QWidget *window, const QPoint &pixels);
void placeWindow(QWidget *window, const QRect &pixels);

// Alt with an arrow key (other modifiers allowed): the step in twips it asks a window to move.
std::optional<QPoint> altArrowStep(const QKeyEvent *event, int step);

} // namespace mailwick
