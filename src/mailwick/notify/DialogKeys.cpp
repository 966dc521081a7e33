/*
 * Maps a key and its modifiers to a dialog command by walking a fixed table; the first matching
 * entry wins.
 */
#include "DialogKeys.h"

namespace mailwick {

namespace {

struct Binding {
    int key;
    // When this is false, the key matches whatever modifiers are held.
    bool needsAlt;
    DialogCommand command;
};

constexpr Binding kBindings[] = {
    {Qt::Key_F1, false, DialogCommand::About},
    {Qt::Key_A, true, DialogCommand::Character},
    {Qt::Key_X, true, DialogCommand::Close},
    {Qt::Key_H, true, DialogCommand::Hide},
    {Qt::Key_R, true, DialogCommand::Report},
    {Qt::Key_O, true, DialogCommand::Options},
    {Qt::Key_T, true, DialogCommand::AlarmEditor},
    {Qt::Key_M, true, DialogCommand::MarkRead},
};

} // namespace

std::optional<DialogCommand> dialogKey(int key, Qt::KeyboardModifiers modifiers)
{
    for (const Binding &b : kBindings) {
        // Alt only has to be among the modifiers; any others are ignored.
        if (b.key == key && (!b.needsAlt || (modifiers & Qt::AltModifier)))
            return b.command;
    }
    return std::nullopt;
}

} // namespace mailwick
