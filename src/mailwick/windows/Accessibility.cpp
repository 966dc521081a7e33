#include "Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <utility>
#include <QWidget>

namespace mailwick {

namespace {

struct AccessibleKind {
    QAccessible::Role role = QAccessible::NoRole;
    std::function<void()> press;
};

QHash<const QObject *, AccessibleKind> &kinds()
{
    static QHash<const QObject *, AccessibleKind> table;
    return table;
}

// Widgets a reader skips (true): what they show is said by their window already, or nothing.
QHash<const QObject *, bool> &unread()
{
    static QHash<const QObject *, bool> table;
    return table;
}

// A widget with a role of its own, and for a pressable one the press action.
class KindInterface : public QAccessibleWidget {
public:
    KindInterface(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && pressable()) {
            const auto it = kinds().constFind(object());
            if (it != kinds().constEnd() && it->press)
                it->press();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    int childCount() const override { return int(readChildren().size()); }

    QAccessibleInterface *child(int index) const override
    {
        return readChildren().value(index);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(readChildren().indexOf(child));
    }

    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && value.isEmpty())
            value = widget()->toolTip();
        return value;
    }

private:
    QList<QAccessibleInterface *> readChildren() const
    {
        QList<QAccessibleInterface *> children;
        for (int i = 0, n = QAccessibleWidget::childCount(); i < n; ++i)
            if (QAccessibleInterface *c = QAccessibleWidget::child(i); c && !unread().value(c->object()))
                children.append(c);
        return children;
    }

    bool pressable() const
    {
        const auto it = kinds().constFind(object());
        return it != kinds().constEnd() && bool(it->press) && widget()->isEnabled();
    }
};

// Drop-down lists whose value a reader asks for as their text.
QSet<const QObject *> &valueLists()
{
    static QSet<const QObject *> lists;
    return lists;
}

// A drop-down list that tells its current item as the text it shows. Qt's own tells it only
// through the selection of its list, which its bridge does not offer: Orca then says "combo
// box" and no value when the list gets the focus.
class ValueListInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ValueListInterface(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Its one child is the list it opens, as with Qt's own.
    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        // As Qt's own on Linux: the name is the item too; the label names it by relation.
        if (t == QAccessible::Value || t == QAccessible::Name)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view() && box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name != showMenuAction() && name != pressAction()) {
            QAccessibleWidget::doAction(name);
        } else if (box()->view() && box()->view()->isVisible()) {
            box()->hidePopup();
        } else {
            box()->showPopup();
        }
    }

    // The text: the current item, read only.
    QString text(int start, int end) const override { return box()->currentText().mid(start, end - start); }
    int characterCount() const override { return int(box()->currentText().size()); }
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *kindFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (valueLists().contains(object))
        return new ValueListInterface(static_cast<QComboBox *>(object));
    const auto it = kinds().constFind(object);
    if (it == kinds().constEnd())
        return nullptr;
    return new KindInterface(static_cast<QWidget *>(object), it->role);
}

} // namespace

void installAccessibleKinds()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(kindFactory);
    }
}

namespace {

void remember(QWidget *widget, AccessibleKind kind)
{
    installAccessibleKinds();
    if (!kinds().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { kinds().remove(widget); });
    kinds().insert(widget, std::move(kind));
    // A widget's interface may be made as it is built (a label's text is an event), before it
    // has its kind: that one is made anew.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && !dynamic_cast<KindInterface *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

bool onlySigns(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    AccessibleKind kind = kinds().value(widget);
    kind.role = role;
    remember(widget, std::move(kind));
}

void makePressable(QWidget *widget, std::function<void()> press)
{
    remember(widget, {QAccessible::Button, std::move(press)});
}

void leaveUnread(QWidget *widget, bool leave)
{
    if (!unread().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { unread().remove(widget); });
    unread().insert(widget, leave);
}

QString spokenCaption(const QString &caption)
{
    QString text = caption;
    text.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    const QString trimmed = text.trimmed();
    // Letter-spaced: every other character a single blank, words apart by more.
    static const QRegularExpression spaced(QStringLiteral("^\\S( {1,}\\S)+$"));
    static const QRegularExpression single(QStringLiteral("\\S\\S"));
    if (!spaced.match(trimmed).hasMatch() || single.match(trimmed).hasMatch())
        return trimmed;
    QStringList words;
    for (const QString &word : trimmed.split(QRegularExpression(QStringLiteral(" {2,}")),
                                             Qt::SkipEmptyParts))
        if (!onlySigns(word)) // the "<" drawn before "m o d e" is no word
            words.append(QString(word).remove(QLatin1Char(' ')));
    return words.isEmpty() ? trimmed : words.join(QLatin1Char(' '));
}

void nameControls(QWidget *window)
{
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (auto *label = qobject_cast<QLabel *>(child); label && label->buddy()
            && label->buddy()->accessibleName().isEmpty())
            label->buddy()->setAccessibleName(spokenCaption(label->text()));
    }
    for (QWidget *child : children) {
        if (!child->accessibleName().isEmpty())
            continue;
        QString caption;
        if (auto *label = qobject_cast<QLabel *>(child))
            caption = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(child))
            caption = button->text();
        else if (!qobject_cast<QAbstractItemView *>(child))
            continue; // a list has no caption; its tool tip says what it is
        if (caption.isEmpty() && child->toolTip().isEmpty())
            continue;
        const QString spoken = spokenCaption(caption);
        if ((spoken.size() < 2 || onlySigns(spoken)) && !child->toolTip().isEmpty())
            child->setAccessibleName(child->toolTip());
        else if (spoken != caption.trimmed() && spoken != QString(caption).remove(QLatin1Char('&')))
            child->setAccessibleName(spoken);
    }
}

void exposeCurrentItems(QWidget *window)
{
    installAccessibleKinds();
    for (QComboBox *box : window->findChildren<QComboBox *>()) {
        if (!valueLists().contains(box)) {
            valueLists().insert(box);
            QObject::connect(box, &QObject::destroyed, [box] { valueLists().remove(box); });
            if (QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(box);
                existing && !dynamic_cast<ValueListInterface *>(existing))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
        }
        const auto select = [box] {
            QAbstractItemView *view = box->view();
            if (!view || !view->selectionModel())
                return;
            const QModelIndex current = box->model()->index(box->currentIndex(), box->modelColumn(),
                                                            box->rootModelIndex());
            view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        };
        select();
        QObject::connect(box, &QComboBox::currentIndexChanged, box, select);
    }
}

namespace {

// Screen readers speak a notification or an alert when it starts showing; the alert event is
// for bridges that pass it on.
void tell(QWidget *window)
{
    QAccessibleEvent shown(window, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    // Readers speak an alert only once it has the focus, a notification as it shows: one inside
    // a window that does not take the focus is said at once.
    for (QWidget *child : window->findChildren<QWidget *>())
        if (child->isVisible() && kinds().value(child).role == QAccessible::Notification) {
            QAccessibleEvent childShown(child, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&childShown);
        }
    QAccessibleEvent alert(window, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// A window's own showing is what a reader speaks, once: a window shown while the process is
// on the accessibility bus needs nothing more, and telling it again would have it said twice.
// A process joins the bus a moment after it starts, and a showing before that reaches no
// reader: such a window is told once the bridge has joined.
class LateAnnouncements : public QAccessible::ActivationObserver {
public:
    void add(QWidget *window)
    {
        if (!m_installed) {
            m_installed = true;
            QAccessible::installActivationObserver(this);
        }
        m_windows.append(window);
    }

    void accessibilityActiveChanged(bool active) override
    {
        if (!active)
            return;
        const QList<QPointer<QWidget>> windows = std::exchange(m_windows, {});
        for (const QPointer<QWidget> &window : windows)
            if (window)
                QTimer::singleShot(500, window, [w = window.data()] {
                    if (w->isVisible())
                        tell(w);
                });
    }

private:
    bool m_installed = false;
    QList<QPointer<QWidget>> m_windows;
};

} // namespace

void announce(QWidget *window, const QString &text)
{
    window->setAccessibleName(text);
    // On the bus now, as the window shows: its showing says it.
    if (QAccessible::isActive())
        return;
    static LateAnnouncements late;
    late.add(window);
}

void announceAgain(QWidget *window)
{
    if (window && window->isVisible() && QAccessible::isActive())
        tell(window);
}

} // namespace mailwick
