/*
 * Picks apart a free-text sender or recipients field by splitting it at single blanks. The address
 * is the last word that holds "@", the display name is made of all the other words, and the trims
 * remove spaces only.
 */
#include "TextHelpers.h"

#include <QStringList>

namespace mailwick {

namespace {

QString addressWord(const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '));
    for (auto it = words.crbegin(); it != words.crend(); ++it) {
        if (it->contains(QLatin1Char('@')))
            return *it;
    }
    return {};
}

QString removeChars(QString text, QLatin1String chars)
{
    for (const char c : chars)
        text.remove(QLatin1Char(c));
    return text;
}

} // namespace

QString emailAddress(const QString &text)
{
    return trimBlanks(removeChars(addressWord(text), QLatin1String("<>\"()")));
}

QString emailDomain(const QString &text)
{
    const QString word = addressWord(text);
    const qsizetype at = word.indexOf(QLatin1Char('@'));
    if (at < 0)
        return {};
    return trimBlanks(removeChars(word.mid(at + 1), QLatin1String("<>\"()")));
}

QString displayName(const QString &text)
{
    QString name;
    // Splitting at single blanks yields empty words for runs of blanks, and each word gets one
    // blank before it, so runs of blanks inside the name stay as they were.
    for (const QString &word : text.split(QLatin1Char(' '))) {
        if (!word.contains(QLatin1Char('@')))
            name += QLatin1Char(' ') + word;
    }
    return trimBlanks(removeChars(name, QLatin1String("\"()")));
}

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

QString stripLeading(QString &text, const QString &ch)
{
    if (ch.size() != 1)
        return {};
    // Example with ch ">": "> > hi" loses ">" and its blank, then the next ">" and its blank,
    // leaving "hi" both in text and in the result.
    while (!text.isEmpty() && text.front() == ch.front()) {
        text.remove(0, 1);
        qsizetype blanks = 0;
        while (blanks < text.size() && text[blanks] == QLatin1Char(' '))
            ++blanks;
        text.remove(0, blanks);
    }
    return text;
}

QString trimTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    return trimTrailingBlanks(text.mid(start));
}

} // namespace mailwick
