#pragma once

// The windows that notification windows open (the report, the options, the about window, the
// alarm editor) live in libraries above this one; start-up fills this table once, and a
// window calls an entry only when it is set.

#include <QString>

#include <functional>

class QWidget;

namespace mailwick {

struct WindowOpeners {
    std::function<void()> report;  // show the report window, loading it when needed
    std::function<void()> options; // a new options dialog
    std::function<void()> about;   // a new about window
    // End the quiet time with its summary, as -Resume does; false when the end could not be
    // stored (the quiet time goes on).
    std::function<bool()> resume;
    // A new alarm editor for the message file; `dialog` is the window it opens beside (the
    // dialog places and shows it). Returns the editor.
    std::function<QWidget *(const QString &messagePath, QWidget *dialog)> alarmEditor;
};

WindowOpeners &windowOpeners();

} // namespace mailwick
