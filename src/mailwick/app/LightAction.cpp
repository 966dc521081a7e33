#include "LightAction.h"

#include <algorithm>
#include <array>

namespace mailwick {

LightAction lightAction(std::string_view argumentText)
{
    // Every whole-line switch but the help's "/?" is without "/".
    if (argumentText.find('/') != std::string_view::npos)
        return argumentText == "/" || argumentText == "/?" ? LightAction::Other : LightAction::Notification;
    const bool ascii = std::all_of(argumentText.begin(), argumentText.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (argumentText.size() < 2 || !ascii)
        return LightAction::Other;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const auto startsWith = [&](std::string_view form) {
        return argumentText.size() >= form.size()
            && std::equal(form.begin(), form.end(), argumentText.begin(),
                          [&](char f, char t) { return f == lower(t); });
    };
    static constexpr std::array<std::string_view, 7> kSwitches{
        "-embedding", "-notify", "-about", "-options", "-report", "-schedule", "-vantor"};
    for (const std::string_view form : kSwitches) {
        if (argumentText.size() == form.size() && startsWith(form))
            return LightAction::Other;
    }
    // Whatever follows them, the windows part reads the quiet time's switches: it takes their
    // minutes or refuses them aloud.
    return startsWith("-quiet") || startsWith("-resume") ? LightAction::Other : LightAction::Nothing;
}

} // namespace mailwick
