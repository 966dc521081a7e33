#include "Request.h"

#include "records/FileTests.h"
#include "records/NotificationSwitches.h"

#include <QStringList>

namespace mailwick {

void applyHandOverText(RequestFields &fields, const QString &commandLine)
{
    const NotificationSwitches switches = parseSwitches(commandLine, SwitchReading::HandOver);
    fields.DatPoruka = switches.messagePath;
    fields.od = switches.sender;
    fields.za = switches.recipients;
    fields.predmet = switches.subject;
    fields.datum = switches.date;
    fields.CustomSkin = switches.skin;
}

void applyMessageText(RequestFields &fields)
{
    struct Rule {
        QLatin1String start;
        qsizetype drop;
        QString RequestFields::*field;
    };
    const Rule rules[] = {
        {QLatin1String("From:"), 6, &RequestFields::od},
        {QLatin1String("Subject:"), 9, &RequestFields::predmet},
        {QLatin1String("To:"), 4, &RequestFields::za},
        {QLatin1String("Date:"), 6, &RequestFields::datum},
    };
    QStringList lines = fields.SadrzajPoruke.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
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
    qsizetype keep = kLimit;
    // Never split a surrogate pair.
    if (text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("...");
}

void shortenFields(RequestFields &fields)
{
    fields.od = shortenField(fields.od);
    fields.predmet = shortenField(fields.predmet);
    fields.za = shortenField(fields.za);
    fields.datum = shortenField(fields.datum);
}

DialogKind chooseDialog(const QString &messagePath, qint32 option)
{
    if (option == OptionTrayPlugin || FileExists(messagePath))
        return DialogKind::Modern;
    return DialogKind::Classic;
}

} // namespace mailwick
