#include "ReadyDialogs.h"

#include "AfterFirstPaint.h"
#include "notify/classicF.h"
#include "notify/transparentF.h"
#include "windows/ProcessLife.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace mailwick {

namespace {

struct Ready {
    bool kept = false;
    bool buildPending = false;
    QPointer<transparentF> modern;
    QPointer<classicF> classic;
};

Ready &ready()
{
    static Ready r;
    return r;
}

// Built as far as a window goes before it knows its request: its widgets and its X window.
// A waiting window does not keep the process alive; the report or the request that takes it
// does.
template<typename Window>
Window *buildHidden()
{
    auto *window = new Window;
    releaseProcess(window);
    window->ensurePolished();
    window->winId();
    // The picture's memory, shared with the X server, made now rather than at the first paint.
    if (QBackingStore *store = window->backingStore())
        store->resize(window->size());
    return window;
}

void buildMissing()
{
    Ready &r = ready();
    r.buildPending = false;
    if (!r.kept || !qApp)
        return;
    if (!r.modern)
        r.modern = buildHidden<transparentF>();
    if (!r.classic)
        r.classic = buildHidden<classicF>();
}

// Later, from the loop.
void buildWhenIdle()
{
    Ready &r = ready();
    if (!r.kept || r.buildPending)
        return;
    r.buildPending = true;
    QTimer::singleShot(0, qApp, buildMissing);
}

// The next one is built once the window just taken has been painted: building takes about as
// long as showing, and would hold its first picture back.
template<typename Window>
Window *take(QPointer<Window> &waiting)
{
    Window *window = waiting.data();
    waiting.clear();
    if (window)
        holdProcess(window);
    else
        window = new Window;
    afterFirstPaint(window, buildWhenIdle);
    return window;
}

} // namespace

void keepDialogsReady()
{
    ready().kept = true;
    buildWhenIdle();
}

transparentF *takeModernDialog()
{
    return take(ready().modern);
}

classicF *takeClassicDialog()
{
    return take(ready().classic);
}

bool modernDialogReady()
{
    return !ready().modern.isNull();
}

bool classicDialogReady()
{
    return !ready().classic.isNull();
}

} // namespace mailwick
