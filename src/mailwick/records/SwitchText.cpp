/*
 * Works on the raw bytes of the command line. decodeArgumentBytes splits one argument at each "/"
 * followed by a switch prefix and makes each part UTF-8 on its own, and argumentText joins the
 * decoded arguments. cutSwitchText cuts that text into switch pieces, and readSwitchType and
 * notificationType read the "type=" value. Every cut goes through startsWithSwitchPrefix over
 * kSwitchPrefixes, so decoding and cutting agree on where a value begins. Nothing keeps state
 * between calls.
 */
#include "SwitchText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace mailwick {

namespace {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int more;
        // low and high bound only the second byte. They are narrowed for 0xE0 (overlong forms),
        // 0xED (surrogates), 0xF0 (overlong forms) and 0xF4 (above U+10FFFF); every later
        // continuation byte takes the full 0x80 to 0xBF range.
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // Leads from 0x80 to 0xC1 (a stray continuation byte or an overlong two-byte form) and
            // from 0xF5 up are never valid.
            return false;
        }
        // end - p <= more means fewer than more bytes follow the lead, so a sequence cut off at
        // the end of the piece counts as invalid.
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        p += more + 1;
    }
    return true;
}

void appendDecoded(std::string &out, std::string_view piece)
{
    if (isValidUtf8(piece)) {
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (piece.starts_with(kByteOrderMark))
            piece.remove_prefix(kByteOrderMark.size());
        out.append(piece);
        return;
    }
    for (const char c : piece) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            // Once any byte breaks UTF-8, the whole piece is read as Latin-1 and each high byte
            // becomes two UTF-8 bytes. For example, 0xE9 gives 0xC0 | 3 = 0xC3 followed by 0x80 |
            // 0x29 = 0xA9.
            out.push_back(char(0xC0 | (byte >> 6)));
            out.push_back(char(0x80 | (byte & 0x3F)));
        }
    }
}

// The length of the white space character at the start (or, with atEnd, at the end) of the
// text, 0 when there is none: ASCII blanks and controls, U+0085 and Unicode's separators.
size_t spaceLength(std::string_view text, bool atEnd)
{
    static constexpr std::array<std::string_view, 19> kWide{
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
        "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
        "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
        "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    if (text.empty())
        return 0;
    const char ascii = atEnd ? text.back() : text.front();
    // ASCII white space is one byte: the space, or tab through carriage return (0x09 to 0x0D).
    if (ascii == ' ' || (ascii >= '\t' && ascii <= '\r'))
        return 1;
    for (const std::string_view space : kWide) {
        if (atEnd ? text.ends_with(space) : text.starts_with(space))
            return space.size();
    }
    return 0;
}

std::string_view trimmed(std::string_view text)
{
    while (const size_t n = spaceLength(text, false))
        text.remove_prefix(n);
    while (const size_t n = spaceLength(text, true))
        text.remove_suffix(n);
    return text;
}

// A sign, digits with at most one point (a digit on either side of it), an exponent.
bool isDecimalNumber(std::string_view text)
{
    size_t at = 0;
    const auto digits = [&] {
        const size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - from;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    // mantissa counts the digits before and after the point together, so "5.", ".5" and "5" all
    // pass, while "." or "+" alone does not.
    size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    return at == text.size();
}

} // namespace

std::string decodeArgumentBytes(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    size_t start = 0;
    // i starts at 1, so a "/" at the very start never cuts. For example, "/m=a/f=b" gives the
    // parts "/m=a" and "/f=b"; each keeps its leading "/" and is decoded on its own.
    for (size_t i = 1; i < bytes.size(); ++i) {
        if (bytes[i] == '/' && startsWithSwitchPrefix(bytes, i + 1)) {
            appendDecoded(text, bytes.substr(start, i - start));
            start = i;
        }
    }
    appendDecoded(text, bytes.substr(start));
    return text;
}

std::string argumentText(int argc, char **argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text.push_back(' ');
        text += decodeArgumentBytes(argv[i]);
    }
    return text;
}

bool startsWithSwitchPrefix(std::string_view text, size_t from)
{
    if (from > text.size())
        return false;
    const std::string_view rest = text.substr(from);
    for (const SwitchPrefix &a : kSwitchPrefixes) {
        if (rest.starts_with(a.prefix))
            return true;
    }
    return false;
}

std::vector<std::string_view> cutSwitchText(std::string_view text)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Here the "/" itself is dropped and a cut at position 0 is allowed. For example, "/m=x
        // /f=y" gives "", "m=x " and "f=y", and the values keep their blanks.
        if (text[i] == '/' && startsWithSwitchPrefix(text, i + 1)) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::optional<int16_t> readSwitchType(std::string_view value)
{
    // Example: " -2.5 " is trimmed to "-2.5", passes the number test and is parsed as -2.5, which
    // is rounded down to -3. "1e3" gives 1000, while "32768" and "1e400" give none.
    std::string_view number = trimmed(value);
    if (!isDecimalNumber(number))
        return std::nullopt;
    // isDecimalNumber needs at least one digit, so number is never empty at this point.
    if (number.front() == '+') // from_chars takes no plus sign
        number.remove_prefix(1);
    double parsed = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(parsed))
        return std::nullopt;
    // floor rounds toward minus infinity, so -0.5 becomes -1. The range test runs on the rounded
    // value.
    const double whole = std::floor(parsed);
    if (whole < std::numeric_limits<int16_t>::min() || whole > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(whole);
}

int16_t notificationType(std::string_view text)
{
    constexpr std::string_view kType = "type=";
    // A "type=" with an invalid value is skipped and the next one is tried, so "/type=x /type=2"
    // gives 2.
    for (const std::string_view piece : cutSwitchText(text)) {
        if (piece.starts_with(kType)) {
            if (const std::optional<int16_t> type = readSwitchType(piece.substr(kType.size())))
                return *type;
        }
    }
    return kShownNotificationType;
}

} // namespace mailwick
