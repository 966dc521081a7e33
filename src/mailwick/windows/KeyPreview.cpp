#include "KeyPreview.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace mailwick {

namespace {

// Where Qt delivers a key of the window first: a keyboard grabber in it, else the window's own
// focus widget (also while another window is the active one, as a window manager may give
// the keyboard to a window before the program has seen it activated), else the window.
QWidget *firstReceiver(QWidget *window)
{
    if (QWidget *grabber = QWidget::keyboardGrabber(); grabber && grabber->window() == window)
        return grabber;
    QWidget *focus = window->focusWidget();
    return focus ? focus : window;
}

// One filter on the application sees each key event before its receiver, whichever child of
// the window that is.
class KeyPreviewFilter : public QObject {
public:
    QHash<const QWidget *, KeyPreviewHandler> handlers;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        const auto it = handlers.constFind(window);
        if (it == handlers.cend())
            return false;
        // An ignored key travels on to the parent widgets: the handler sees it once, where it
        // was delivered first.
        if (watched != firstReceiver(window))
            return false;
        const KeyPreviewHandler handler = it.value(); // may remove itself
        return handler(static_cast<QKeyEvent *>(event));
    }
};

KeyPreviewFilter *filter()
{
    static KeyPreviewFilter *instance = [] {
        auto *f = new KeyPreviewFilter;
        qApp->installEventFilter(f);
        return f;
    }();
    return instance;
}

} // namespace

void setKeyPreview(QWidget *window, KeyPreviewHandler handler)
{
    if (!window)
        return;
    KeyPreviewFilter *f = filter();
    if (!f->handlers.contains(window))
        QObject::connect(window, &QObject::destroyed, f,
                         [f, window] { f->handlers.remove(window); });
    f->handlers.insert(window, std::move(handler));
}

void clearKeyPreview(QWidget *window)
{
    filter()->handlers.remove(window);
}

bool pressFocusedButton(QWidget *window)
{
    auto *button = qobject_cast<QPushButton *>(window->focusWidget());
    if (!button)
        return false;
    button->click();
    return true;
}

} // namespace mailwick
