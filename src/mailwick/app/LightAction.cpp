#include "LightAction.h"

#include "StartSwitches.h"

#include <algorithm>

namespace mailwick {

LightAction lightAction(std::string_view argumentText)
{
    const bool ascii = std::all_of(argumentText.begin(), argumentText.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // A text with "/" is notification switches whatever its letters; one without is told here
    // only in ASCII, as other letters may fold to a switch's own.
    if (!ascii && argumentText.find('/') == std::string_view::npos)
        return LightAction::Other;
    switch (readStartSwitches(argumentText).action) {
    case StartAction::Notification:
        return LightAction::Notification;
    case StartAction::Nothing:
        return LightAction::Nothing;
    default:
        // The windows part reads the quiet time's switches too: it takes their minutes or
        // refuses them aloud.
        return LightAction::Other;
    }
}

} // namespace mailwick
