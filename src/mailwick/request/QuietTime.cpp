#include "QuietTime.h"

#include "records/ArrivalTime.h"
#include "records/Folders.h"
#include "settings/Settings.h"

#include <QDir>

namespace mailwick {

QByteArray keptRequestText(const RequestFields &fields)
{
    // One header line each; a line break inside a field would start a header of its own.
    const auto line = [](const char *name, const QString &value) {
        QString text = value;
        text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QByteArray(name) + ": " + text.toUtf8() + '\n';
    };
    QByteArray text;
    if (!fields.od.isEmpty())
        text += line("From", fields.od);
    if (!fields.za.isEmpty())
        text += line("To", fields.za);
    if (!fields.predmet.isEmpty())
        text += line("Subject", fields.predmet);
    if (!fields.datum.isEmpty())
        text += line("Date", fields.datum);
    text += '\n';
    text += fields.SadrzajPoruke.toUtf8();
    return text;
}

int messagesArrivedSince(qint64 since)
{
    int count = 0;
    const QString folder = messagesFolder();
    const QString pattern = QStringLiteral("*.") + messageFileExtension();
    const QFileInfoList files =
        QDir(folder).entryInfoList({pattern}, QDir::Files);
    for (const QFileInfo &file : files) {
        const QDateTime arrived = fileCreationTime(file.filePath());
        if (arrived.isValid() && arrived.toSecsSinceEpoch() >= since)
            ++count;
    }
    return count;
}

std::optional<QuietEnding> endQuietTimeCounted()
{
    const std::optional<QuietTime> ended = endQuietTime();
    if (!ended)
        return std::nullopt;
    return QuietEnding{messagesArrivedSince(ended->since), ended->reminders};
}

QString quietSummaryText(int count, int reminders)
{
    QString text = count == 1 ? QStringLiteral("1 message arrived while quiet")
                              : QStringLiteral("%1 messages arrived while quiet").arg(count);
    if (reminders == 1)
        text += QStringLiteral("; 1 reminder came due");
    else if (reminders > 1)
        text += QStringLiteral("; %1 reminders came due").arg(reminders);
    return text + QLatin1Char('.');
}

QuietKeeping quietKeeping(const QuietTime &quiet, qint64 now, bool fullScreenQuiet,
                          RequestKind kind)
{
    if (!quietAt(quiet, now) && !fullScreenQuiet)
        return QuietKeeping::Show;
    // A reminder's message is kept already; only its coming due must not be lost.
    return kind == RequestKind::Reminder ? QuietKeeping::KeepAndCountReminder : QuietKeeping::Keep;
}

} // namespace mailwick
