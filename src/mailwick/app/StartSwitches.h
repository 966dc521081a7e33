#pragma once

// The start switches, in one table that the light start (LightAction.h) reads without Qt and
// the windows part (CommandLine.h) reads after folding the letters as Qt does. Plain C++.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mailwick {

enum class StartAction {
    Help,         // shorter than 2 characters, "/?" or "-?"
    Embedding,    // "-Embedding": serve requests from other programs
    Notify,       // "-Notify": the "New Mail" box
    About,        // "-About"
    Options,      // "-Options"
    Report,       // "-Report"
    Schedule,     // "-Schedule": the report window, hidden
    Vantor,       // "-Vantor": the history ticker
    Quiet,        // "-Quiet" or "-Quiet minutes": keep messages without windows
    Resume,       // "-Resume": end the quiet time, with its summary
    QuietUsage,   // "-Quiet" or "-Resume" with what they do not take: the usage, status 2
    Nothing,      // anything else without "/": ends at once
    Notification, // anything else: notification switches
};

// What may follow a switch's form.
enum class SwitchTail {
    None,    // nothing: the form is the whole text, else the text is not this switch
    Refused, // nothing; anything else after the form is refused aloud (QuietUsage)
    Minutes, // nothing, or blanks and whole minutes; anything else is refused aloud
};

struct StartSwitch {
    std::string_view form; // matched in any letter case
    StartAction action;
    SwitchTail tail;
};

// A user who typed "-Quiet soon" or "-Resume now" believes quiet time is on or over, so the
// two refuse what they do not take rather than let it pass for nothing.
inline constexpr std::array<StartSwitch, 11> kStartSwitches{{
    {"/?", StartAction::Help, SwitchTail::None},
    {"-?", StartAction::Help, SwitchTail::None},
    {"-Embedding", StartAction::Embedding, SwitchTail::None},
    {"-Notify", StartAction::Notify, SwitchTail::None},
    {"-About", StartAction::About, SwitchTail::None},
    {"-Options", StartAction::Options, SwitchTail::None},
    {"-Report", StartAction::Report, SwitchTail::None},
    {"-Schedule", StartAction::Schedule, SwitchTail::None},
    {"-Vantor", StartAction::Vantor, SwitchTail::None},
    {"-Quiet", StartAction::Quiet, SwitchTail::Minutes},
    {"-Resume", StartAction::Resume, SwitchTail::Refused},
}};

// The longest quiet time, in minutes: a year.
inline constexpr int64_t kMaxQuietMinutes = 525600;

struct StartReading {
    StartAction action = StartAction::Nothing;
    // "-Quiet minutes": whole minutes from 1 to a year; none for "-Quiet" alone and the rest.
    std::optional<int64_t> quietMinutes;
};

// What a start's text asks for, by the table: the help for a text shorter than 2 characters,
// a switch with no tail for the whole text, notification switches for any other text with
// "/", a switch with a tail for a text that starts with it. Letters are compared as ASCII in
// any case; each byte counts as one character, so a caller hands in one byte per character.
constexpr StartReading readStartSwitches(std::string_view text);

// ---------------------------------------------------------------------------------------------

namespace startswitches {

constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

constexpr bool startsWith(std::string_view text, std::string_view form)
{
    if (text.size() < form.size())
        return false;
    for (size_t i = 0; i < form.size(); ++i) {
        if (lower(text[i]) != lower(form[i]))
            return false;
    }
    return true;
}

// Blanks, then ASCII digits only: no count can overflow, and leading zeros are skipped.
constexpr StartReading readMinutes(std::string_view rest, StartAction action)
{
    constexpr StartReading refused{StartAction::QuietUsage, std::nullopt};
    size_t i = 0;
    while (i < rest.size() && rest[i] == ' ')
        ++i;
    if (i == 0 || i == rest.size())
        return refused;
    int64_t minutes = 0;
    for (; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return refused;
        minutes = minutes * 10 + (rest[i] - '0');
        if (minutes > kMaxQuietMinutes)
            return refused;
    }
    if (minutes < 1)
        return refused;
    return {action, minutes};
}

} // namespace startswitches

constexpr StartReading readStartSwitches(std::string_view text)
{
    using namespace startswitches;
    if (text.size() < 2)
        return {StartAction::Help, std::nullopt};
    for (const StartSwitch &row : kStartSwitches) {
        if (row.tail == SwitchTail::None && text.size() == row.form.size() && startsWith(text, row.form))
            return {row.action, std::nullopt};
    }
    // Every switch with a tail is without "/": a "/" anywhere makes notification switches.
    if (text.find('/') != std::string_view::npos)
        return {StartAction::Notification, std::nullopt};
    for (const StartSwitch &row : kStartSwitches) {
        if (row.tail == SwitchTail::None || !startsWith(text, row.form))
            continue;
        if (text.size() == row.form.size())
            return {row.action, std::nullopt};
        if (row.tail == SwitchTail::Minutes)
            return readMinutes(text.substr(row.form.size()), row.action);
        return {StartAction::QuietUsage, std::nullopt};
    }
    return {StartAction::Nothing, std::nullopt};
}

} // namespace mailwick
