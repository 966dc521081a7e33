#pragma once

// Colours are stored as numbers in the Windows colour encoding: blue, green and red bytes from
// high to low, and the high bit set for a system colour (its index in the low byte).

#include <QString>

#include <optional>

namespace mailwick {

// The stored text as a colour number: decimal ("8421631", also a negative 32-bit value, as
// older settings hold system colours) or "&H" hexadecimal ("&H8080FF", a trailing "&"
// allowed). Blanks around it are ignored; anything else is no number.
std::optional<quint32> colorNumber(const QString &text);

// The number as it is stored: plain decimal text.
QString colorNumberText(quint32 number);

inline constexpr quint32 kSystemColorBit = 0x80000000u;
inline constexpr quint32 kToolTipBackgroundColor = kSystemColorBit | 0x18u;

} // namespace mailwick
