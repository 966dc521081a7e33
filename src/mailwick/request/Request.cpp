/*
 * Turns the inputs of one notification request into its fields. The switches or a hand-over text
 * replace the six header fields whole, and a message text is searched for header lines. Long
 * fields are cut for display, and the dialog kind follows from the option and whether the message
 * file exists.
 */
#include "Request.h"

#include "records/FileTests.h"
#include "records/NotificationSwitches.h"

#include <QStringList>

namespace mailwick {

void applySwitches(RequestFields &fields, const NotificationSwitches &switches)
{
    fields.messagePath = switches.messagePath;
    fields.sender = switches.sender;
    fields.recipients = switches.recipients;
    fields.subject = switches.subject;
    fields.date = switches.date;
    fields.skin = switches.skin;
}

void applyHandOverText(RequestFields &fields, const QString &commandLine)
{
    applySwitches(fields, parseSwitches(commandLine, SwitchReading::HandOver));
}

void applyMessageText(RequestFields &fields)
{
    struct Rule {
        QLatin1String start;
        qsizetype drop;
        QString RequestFields::*field;
    };
    // Each drop is the prefix plus one character, the blank after the colon: "Subject: Hi" gives
    // "Hi". A line no longer than its prefix, such as a bare "Subject:", matches and sets nothing.
    const Rule rules[] = {
        {QLatin1String("From:"), 6, &RequestFields::sender},
        {QLatin1String("Subject:"), 9, &RequestFields::subject},
        {QLatin1String("To:"), 4, &RequestFields::recipients},
        {QLatin1String("Date:"), 6, &RequestFields::date},
    };
    QStringList lines = fields.messageText.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // Lines are read from the last one up, so a match higher up overwrites a lower one and the
    // topmost wins; a field with no matching line keeps the value it had.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        for (const Rule &rule : rules) {
            if (line->startsWith(rule.start, Qt::CaseInsensitive)) {
                if (line->size() >= rule.drop)
                    fields.*rule.field = line->mid(rule.drop);
                break;
            }
        }
    }
}

QString shortenField(const QString &text)
{
    constexpr qsizetype kLimit = 40;
    if (text.size() <= kLimit)
        return text;
    // Example: 41 characters give the first 40 and "...", 43 in all; when the 40th is a high
    // surrogate, 39 are kept.
    qsizetype keep = kLimit;
    // Never split a surrogate pair.
    if (text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("...");
}

void shortenFields(RequestFields &fields)
{
    fields.sender = shortenField(fields.sender);
    fields.subject = shortenField(fields.subject);
    fields.recipients = shortenField(fields.recipients);
    fields.date = shortenField(fields.date);
}

DialogKind chooseDialog(const QString &messagePath, qint32 option)
{
    // The tray plug-in option picks the modern dialog even when there is no message file.
    if (option == OptionTrayPlugin || fileExists(messagePath))
        return DialogKind::Modern;
    return DialogKind::Classic;
}

Request requestForFile(const QString &messagePath)
{
    Request request;
    request.fields.messagePath = messagePath;
    return request;
}

} // namespace mailwick
