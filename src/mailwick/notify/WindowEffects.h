#pragma once

// The small window operations the notification windows share: opacity, the top-most
// position and the desktop-copy tint. (The hand-over hook is platform/WindowHook.h.)

#include <QColor>
#include <QImage>

class QWidget;

namespace mailwick {

enum OpacityResult : int { OpacityDone = 0, OpacityOutOfRange = 1, OpacityFailed = 2 };

// Alpha 0 to 255 becomes the window's opacity (_NET_WM_WINDOW_OPACITY on X11); anything else
// is refused and the window keeps its opacity. Without a compositing manager the window
// shows opaque whatever the value.
int setOpacity(QWidget *window, int alpha);

// The window rectangle: twips, in this order; wide enough for any screen.
struct WindowRect {
    int height = 0;
    int left = 0;
    int top = 0;
    int width = 0;
};

// Puts the window at the rectangle (15 twips a pixel), keeps it above other windows and
// shows it without taking the focus from the window the user works in.
void setTopmost(QWidget *window, const WindowRect &rect);

// Stacks the window over every other top-level window (X11 stacking, honoured by the window
// manager), without taking the focus.
void raiseToTop(QWidget *window);

// A colour number of 0 (or none) tints blue.
QColor glassTintColour(const QColor &colour);
// The picture combined with the colour by a bitwise AND of each pixel.
QImage andTint(const QImage &picture, const QColor &colour);

// Copies the desktop behind the window, tints it with the colour and returns it for the
// window to draw as its background. The window is hidden for the copy and shown again.
QImage glassTint(QWidget *window, const QColor &colour = QColor());

} // namespace mailwick
