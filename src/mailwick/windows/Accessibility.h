#pragma once

// What a screen reader learns about the windows: roles for widgets whose class says nothing
// (a picture that acts as a button, a window that is a notification), a press action for
// picture buttons, names for controls whose own text is no name, and announcements that
// speak without taking the focus.

#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

namespace mailwick {

// Lets the functions below give roles and actions; called once, right after the application
// object exists, before any window is made.
void installAccessibleKinds();

// The role a screen reader is told for the widget; set before the window is shown.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// The widget is a button: role Button, and pressing it over the accessibility bus runs press.
void makePressable(QWidget *widget, std::function<void()> press);

// A reader skips the widget (with leave false, reads it again): its text is said already by
// its window's name or description, or it shows nothing. Takes effect for children of a window
// given a role with setAccessibleRole.
void leaveUnread(QWidget *widget, bool leave = true);

// A caption spelled with blanks between its letters, read as words: "&a p p l y" gives
// "apply", "b u l l e t i n   b o a r d" gives "bulletin board". Other text loses only
// its access-key marks.
QString spokenCaption(const QString &caption);

// Names every child of the window that has no accessible name of its own: a control with a
// label as its buddy by that label, a letter-spaced caption as words, a caption made only of
// signs ("<", "-", "X") by its tool tip.
void nameControls(QWidget *window);

// Every drop-down list of the window tells its current item, as its text and as the item
// selected in its list (where a reader looks for the value it speaks), also after each change.
void exposeCurrentItems(QWidget *window);

// Tells a screen reader the text once, without moving the focus: the window's name becomes the
// text, said as the window shows. Called just before the window shows or as it shows; a window
// shown before the process joined the accessibility bus is told (an alert on it) once it has.
void announce(QWidget *window, const QString &text);

// Tells a screen reader a shown window's name again, as its showing did: for a window whose
// text changed and has now come to rest (a reader says nothing of a changed name by itself).
void announceAgain(QWidget *window);

} // namespace mailwick
