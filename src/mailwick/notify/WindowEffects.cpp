/*
 * Small operations applied directly to a notification window: opacity, keeping it on top, raising
 * it, and a tinted copy of the desktop behind it. Each returns early on a null window, and
 * setOpacity reports that case as OpacityFailed. The opacity, topmost and raise calls end with
 * flushWindowSystem so the change reaches the screen before the caller goes on.
 */
#include "WindowEffects.h"

#include "platform/WindowSystem.h"
#include "windows/Twips.h"
#include "windows/TwipsPlace.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace mailwick {

int setOpacity(QWidget *window, int alpha)
{
    // Range is checked before the null window, so alpha 300 answers OpacityOutOfRange even without
    // a window; alpha 128 gives 128/255.0, about 0.502.
    if (alpha < 0 || alpha > 255)
        return OpacityOutOfRange;
    if (!window)
        return OpacityFailed;
    window->setWindowOpacity(alpha / 255.0);
    flushWindowSystem();
    return OpacityDone;
}

void setTopmost(QWidget *window, const WindowRect &rect)
{
    if (!window)
        return;
    if (!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    placeWindow(window, twipsRectToPixels(rect.left, rect.top, rect.width, rect.height));
    window->show();
    // Another dialog may open over this one: it keeps its own picture meanwhile.
    keepPictureWhenCovered(window);
    // On the screen now, not after whatever the caller does next.
    flushWindowSystem();
}

void raiseToTop(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    window->raise();
    flushWindowSystem();
}

QColor glassTintColour(const QColor &colour)
{
    // Only the RGB bits are compared, so black with any alpha also becomes blue (0, 0, 200).
    if (!colour.isValid() || (colour.rgb() & 0xFFFFFF) == 0)
        return QColor(0, 0, 200);
    return colour;
}

QImage andTint(const QImage &picture, const QColor &colour)
{
    QImage tinted = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&tinted);
    // Each pixel is ANDed with the colour: pixel 0xFF8040 with the default blue 0x0000C8 gives
    // 0x000040.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.fillRect(tinted.rect(), glassTintColour(colour));
    return tinted;
}

QImage glassTint(QWidget *window, const QColor &colour)
{
    if (!window)
        return {};
    const bool wasVisible = window->isVisible();
    // Whatever lay behind the window must repaint before the copy.
    window->hide();
    // Lets the hide be handled and the windows behind repaint before the grab, or the copy would
    // show the dialog itself.
    QCoreApplication::processEvents();
    QImage desktop;
    if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        desktop = screen->grabWindow(0, window->x(), window->y(), window->width(), window->height())
                      .toImage();
    if (wasVisible)
        window->show();
    if (desktop.isNull())
        return {};
    return andTint(desktop, colour);
}

} // namespace mailwick
