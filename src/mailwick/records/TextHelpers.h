#pragma once

// Small text functions over the free-text sender and recipients fields. They split at single
// blanks and look for "@"; no mail standard is applied. None of them fails.

#include <QString>

namespace mailwick {

QString emailAddress(const QString &text);
QString emailDomain(const QString &text);
QString displayName(const QString &text);
// True when every character is one of 0-9; the empty text counts as all digits.
bool allDigits(const QString &text);
// While text starts with ch, drop it and the blanks after it. Returns the changed text, or
// the empty text (leaving text as it was) when ch is not exactly one character.
QString stripLeading(QString &text, const QString &ch);

// Trims blanks (spaces only, not tabs or line ends), as the stored texts expect.
QString trimBlanks(const QString &text);
QString trimTrailingBlanks(const QString &text);

} // namespace mailwick
