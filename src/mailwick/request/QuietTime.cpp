#include "QuietTime.h"

#include "settings/SettingsStore.h"

#include <QDebug>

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
    if (!fields.sender.isEmpty())
        text += line("From", fields.sender);
    if (!fields.recipients.isEmpty())
        text += line("To", fields.recipients);
    if (!fields.subject.isEmpty())
        text += line("Subject", fields.subject);
    if (!fields.date.isEmpty())
        text += line("Date", fields.date);
    text += '\n';
    text += fields.messageText.toUtf8();
    return text;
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

QString quietNothingText()
{
    return QStringLiteral("The quiet time is over; nothing arrived meanwhile.");
}

QuietKeeping quietKeeping(const QuietTime &quiet, qint64 now, bool fullScreenQuiet,
                          RequestKind kind)
{
    if (!quietAt(quiet, now) && !fullScreenQuiet)
        return QuietKeeping::Show;
    // A reminder's message is kept already; only its coming due must not be lost.
    return kind == RequestKind::Reminder ? QuietKeeping::KeepAndCountReminder : QuietKeeping::Keep;
}

QuietOutcome keepIfQuiet(const QuietRequest &request, const std::function<bool()> &fullScreen,
                         const std::function<bool()> &keep)
{
    const std::shared_ptr<void> turn = holdSettingsWriteTurn();
    QuietTime quiet = readQuietTime();
    const bool fullScreenQuiet = !quietAt(quiet, request.now) && fullScreen && fullScreen();
    const QuietKeeping keeping = quietKeeping(quiet, request.now, fullScreenQuiet, request.kind);
    // Kept for a full screen with no quiet time stored: a quiet time of a moment, which the
    // next request that is shown ends, summing up what it kept.
    QuietTime counted = quiet;
    if (fullScreenQuiet && !counted.set) {
        counted.set = true;
        counted.since = counted.until = request.now;
        counted.messages = counted.reminders = 0;
    }
    if (keeping == QuietKeeping::KeepAndCountReminder) {
        // The reminder's message is kept already. Its coming due must not be lost: when it
        // cannot be counted its window opens after all.
        const qint64 due = request.reminderDue > 0 ? request.reminderDue : request.now - request.now % 60;
        countReminderFiring(counted, reminderFiringMark(request.messagePath, due), due);
        if (writeQuietTime(counted))
            return {true, std::nullopt};
        qWarning().noquote() << QStringLiteral("mailwick: %1; the reminder is shown").arg(settingsWriteProblem());
    } else if (keeping == QuietKeeping::Keep && keep && keep()) {
        countKeptMessage(counted);
        // Kept all the same: the report lists it; only the summary misses it.
        if (!writeQuietTime(counted))
            qWarning().noquote() << QStringLiteral("mailwick: %1; a message kept while quiet is not counted")
                                        .arg(settingsWriteProblem());
        return {true, std::nullopt};
    }
    QuietOutcome outcome;
    if (quietTimeRanOut(quiet, request.now)) {
        QuietTime none;
        none.reminderMarks = quiet.reminderMarks;
        if (writeQuietTime(none))
            outcome.ranOut = quiet;
    }
    return outcome;
}

} // namespace mailwick
