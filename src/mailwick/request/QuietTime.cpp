#include "QuietTime.h"

#include "records/ArrivalTime.h"
#include "records/Folders.h"
#include "settings/Settings.h"

#include <QDir>

namespace mailwick {

namespace {

std::optional<qint64> storedSeconds(const SettingName &name)
{
    const QString text = readSetting(name);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

QuietTime readQuietTime()
{
    QuietTime quiet;
    const std::optional<qint64> until = storedSeconds(setting::QuietUntil);
    if (!until)
        return quiet;
    quiet.set = true;
    quiet.until = *until;
    quiet.since = storedSeconds(setting::QuietSince).value_or(0);
    return quiet;
}

bool quietAt(const QuietTime &quiet, qint64 now)
{
    return quiet.set && (quiet.until == 0 || now < quiet.until);
}

bool quietTimeRanOut(const QuietTime &quiet, qint64 now)
{
    return quiet.set && quiet.until != 0 && now >= quiet.until;
}

void startQuietTime(qint64 now, std::optional<qint64> minutes)
{
    const QuietTime running = readQuietTime();
    const qint64 since = quietAt(running, now) ? running.since : now;
    const qint64 until = minutes && *minutes > 0 ? now + *minutes * 60 : 0;
    writeSetting(setting::QuietSince, QString::number(since));
    writeSetting(setting::QuietUntil, QString::number(until));
}

std::optional<qint64> endQuietTime()
{
    const QuietTime quiet = readQuietTime();
    // An empty value reads as missing.
    writeSetting(setting::QuietUntil, QString());
    writeSetting(setting::QuietSince, QString());
    if (!quiet.set)
        return std::nullopt;
    return quiet.since;
}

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

QString quietSummaryText(int count)
{
    return count == 1 ? QStringLiteral("1 message arrived while quiet.")
                      : QStringLiteral("%1 messages arrived while quiet.").arg(count);
}

} // namespace mailwick
