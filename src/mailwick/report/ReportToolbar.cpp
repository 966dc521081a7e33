// The report's toolbar: its commands, the window steps, and the order Tab runs through them.
#include "reportF.h"

#include "platform/ShiftKeys.h"
#include "windows/Accessibility.h"
#include "windows/WindowOpeners.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QTreeView>

namespace mailwick {

namespace {

// One toolbar button, or a separator when key is null; the key names both the picture resource and
// the action's object name, by which the button is later connected.
struct ToolbarEntry {
    const char *key; // null: a separator
    const char *toolTip;
    const char *text; // shown only where the picture is missing
};
// Buttons appear on the toolbar, and in the Tab chain, in this order; the six resizing entries
// fill the step-action slots in the order they appear here.
const ToolbarEntry kToolbar[] = {
    {"re_notify", "Re-Notify (Enter)", "Re-Notify"},
    {"dismiss", "Dismiss (Ctrl + D)", "Dismiss"},
    {nullptr, nullptr, nullptr},
    {"open_messages", "Open Message(s) (Shift + Enter)", "Open"},
    {nullptr, nullptr, nullptr},
    {"synchronize", "Synchronize (F5)", "Sync"},
    {nullptr, nullptr, nullptr},
    {"levo", "Resize Left [+Shift] (Alt + Shift/Ctrl + Left)", "<"},
    {"desno", "Resize Right [+Shift] (Alt + Shift/Ctrl + Right)", ">"},
    {"dole", "Resize Down [+Shift] (Alt + Shift/Ctrl + Down)", "v"},
    {"gore", "Resize Up [+Shift] (Alt + Shift/Ctrl + Up)", "^"},
    {"rasiri_sj", "Strech Vertically (F6)", "|"},
    {"rasiri_iz", "Strech Horizontally (F7)", "-"},
    {nullptr, nullptr, nullptr},
    {"options", "Options", "Options"},
    {"about", "About Mailwick (F1)", "?"},
};

// A step button with Shift held shrinks the window instead.
bool shiftHeld()
{
    // Either Shift key counts.
    return leftShiftDown() || rightShiftDown();
}

} // namespace

void reportF::buildToolbar()
{
    m_Toolbar = new QToolBar(this);
    m_Toolbar->setObjectName(QStringLiteral("Toolbar"));
    m_Toolbar->setIconSize(QSize(16, 16));
    // The toolbar itself takes no focus; its buttons are put into the Tab chain one by one when
    // the window is made reachable.
    m_Toolbar->setFocusPolicy(Qt::NoFocus);
    // stepIndex counts the step-action slots filled so far; withoutPictures turns true as soon as
    // any picture fails to load.
    size_t stepIndex = 0;
    bool withoutPictures = false;
    for (const ToolbarEntry &entry : kToolbar) {
        if (!entry.key) {
            m_Toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(entry.key);
        // A missing or unreadable resource gives a null pixmap.
        const QPixmap picture(QStringLiteral(":/pictures/report/%1.png").arg(key));
        QAction *action = m_Toolbar->addAction(QString::fromLatin1(entry.text));
        if (!picture.isNull())
            action->setIcon(QIcon(picture));
        else
            withoutPictures = true;
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(entry.toolTip));
        // The six resizing keys go into the step-action slots in table order; the bound stops the
        // filling once every slot holds an action.
        if (stepIndex < m_stepActions.size() && (key == QLatin1String("levo") || key == QLatin1String("desno")
            || key == QLatin1String("dole") || key == QLatin1String("gore")
            || key.startsWith(QLatin1String("rasiri"))))
            m_stepActions[stepIndex++] = action;
    }
    // One missing picture is enough to show every button by its text alone.
    if (withoutPictures)
        m_Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The action is found by the object name set in the loop above, so each key here must match a
    // table key exactly.
    const auto on = [this](const char *key, auto slot) {
        connect(m_Toolbar->findChild<QAction *>(QString::fromLatin1(key)), &QAction::triggered, this, slot);
    };
    on("re_notify", [this] { reNotify(); });
    on("dismiss", [this] { dismiss(); });
    on("open_messages", [this] { openMessages(); });
    on("synchronize", [this] { synchronize(); });
    // Each step button moves one edge in its own direction: levo grows the window westward, or
    // with Shift held moves the right edge left.
    on("levo", [this] { stepButton(WindowStep::GrowWest, WindowStep::ShrinkEastWest); });
    on("desno", [this] { stepButton(WindowStep::GrowEast, WindowStep::ShrinkWestEast); });
    on("dole", [this] { stepButton(WindowStep::GrowSouth, WindowStep::ShrinkNorthSouth); });
    on("gore", [this] { stepButton(WindowStep::GrowNorth, WindowStep::ShrinkSouthNorth); });
    on("rasiri_sj", [this] { step(WindowStep::StretchVertically); });
    on("rasiri_iz", [this] { step(WindowStep::StretchHorizontally); });
    // The opener may be unset; the button then does nothing.
    on("options", [] {
        if (windowOpeners().options)
            windowOpeners().options();
    });
    on("about", [] {
        if (windowOpeners().about)
            windowOpeners().about();
    });
}

// Tab runs from the list through the toolbar; a screen reader hears each button by its tool tip
// and presses the caption's labels as the pointer does.
void reportF::makeReachable()
{
    m_Lista->setAccessibleName(QStringLiteral("Kept messages"));
    m_Toolbar->setAccessibleName(QStringLiteral("Commands"));
    m_Lista->header()->setToolTip(QStringLiteral("Sort: click a column, or Ctrl + 1 to Ctrl + 6"));
    // Each button is chained after the one before it, starting from the list, so Tab goes from the
    // list through the buttons in toolbar order; separators and actions that have no widget are
    // skipped.
    QWidget *previous = m_Lista;
    for (QAction *action : m_Toolbar->actions()) {
        QWidget *button = m_Toolbar->widgetForAction(action);
        if (!button || action->isSeparator())
            continue;
        button->setFocusPolicy(Qt::TabFocus);
        // The tool tip carries the shortcut, so a screen reader announces it together with the
        // name.
        button->setAccessibleName(action->toolTip());
        setTabOrder(previous, button);
        previous = button;
    }
    makePressable(m_minimizeL, [this] { minimizeWindow(); });
    // Steps act only in the normal state, so maximizing disables the step buttons and restoring
    // enables them again.
    makePressable(m_maximizeL, [this] {
        maximizeWindow();
        setStepButtonsEnabled(false);
    });
    makePressable(m_restoreL, [this] {
        restoreWindow();
        setStepButtonsEnabled(true);
    });
    makePressable(m_closeL, [this] { close(); });
    nameControls(this);
    setAccessibleRole(this, QAccessible::Window); // a plain widget would read as a filler
}

void reportF::stepButton(WindowStep grow, WindowStep shrink)
{
    step(shiftHeld() ? shrink : grow);
}

void reportF::setStepButtonsEnabled(bool enabled)
{
    // Slots that were never filled stay null and are skipped.
    for (QAction *action : m_stepActions) {
        if (action)
            action->setEnabled(enabled);
    }
}

} // namespace mailwick
