#pragma once

// The modern dialog's keys as a table: the dialog only carries the command out.

#include <Qt>

#include <optional>

namespace mailwick {

enum class DialogCommand {
    About,       // F1
    Character,   // Alt+A: the character announces the message
    Close,       // Alt+X: deletes the message
    Hide,        // Alt+H: keeps it for the report
    Report,      // Alt+R
    Options,     // Alt+O
    AlarmEditor, // Alt+T
    MarkRead,    // Alt+M: marked read in the user's mail, kept for the report
};

// What a key does in the dialog; nothing for a key it leaves alone. F1 counts with any
// modifiers, a letter with Alt whatever else is held. Alt with an arrow moves the dialog
// (altArrowStep of windows/TwipsPlace.h).
std::optional<DialogCommand> dialogKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace mailwick
